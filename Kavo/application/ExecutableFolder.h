#pragma once

#include <string>

namespace Kavo
{

// The folder of the running executable, in generic form ("/" separators, no trailing "/").
std::wstring GetExecutableFolder();

// Tests stand in a folder of their own for the executable's; an empty text restores the real one.
void SetExecutableFolderOverride(const std::wstring& folder);

} // namespace Kavo
