#pragma once

#include <string>

namespace Kavo
{

// The folder of the running executable, in generic form ("/" separators, no trailing "/").
std::wstring GetExecutableFolder();

} // namespace Kavo
