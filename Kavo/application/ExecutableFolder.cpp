/*
 * Finds the running executable's folder through Windows, unless a stored override replaces it.
 */
#include "Kavo/application/ExecutableFolder.h"

#include "platform/win32/Windows.h"

#include <boost/filesystem/path.hpp>

namespace Kavo
{

namespace
{
std::wstring& FolderOverride()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static std::wstring folder;
    return folder;
}
} // namespace

void SetExecutableFolderOverride(const std::wstring& folder)
{
    FolderOverride() = folder;
}

std::wstring GetExecutableFolder()
{
    if (!FolderOverride().empty())
        return FolderOverride();
    WCHAR buffer[1000] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 1000);
    const boost::filesystem::path executable(std::wstring(buffer, length));
    boost::filesystem::path folder = executable.parent_path();
    // Drops a trailing dot: "C:/Game/./a.exe" gives "C:/Game/.", then "C:/Game".
    if (folder.filename() == ".")
        folder = folder.parent_path();
    return folder.generic_wstring();
}

} // namespace Kavo
