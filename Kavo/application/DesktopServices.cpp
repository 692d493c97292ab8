/*
 * Carries out the game's requests to the Windows desktop: copying files into shell folders,
 * setting the wallpaper and screen saver, and exchanging clipboard text. Requests that name a game
 * file first turn the relative path into a full one inside the executable's folder, and an empty
 * result ends the request. Failures end a request quietly; only a refused path is logged.
 */
#include "Kavo/application/DesktopServices.h"

#include "Kavo/application/ExecutableFolder.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"

#include "platform/win32/Windows.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem.hpp>

#include <cstring>

namespace Kavo
{

namespace
{

namespace fs = boost::filesystem;

const int documentsFolderId = CSIDL_PERSONAL;
const int musicFolderId = CSIDL_MYMUSIC;
const int picturesFolderId = CSIDL_MYPICTURES;

// The file of the game's folder that a relative path names; empty when the path is absolute or
// climbs out of the folder.
fs::path GameFile(const std::wstring& relativePath)
{
    // Normalizing comes first so that climbing shows in the first element: "a/../../b" becomes
    // "../b" and is refused, while "a/../b" becomes "b" and passes.
    const fs::path relative = fs::path(relativePath).lexically_normal();
    // The root check also catches a drive without a slash, as in "C:x". A lone "." is the folder
    // itself, not a file in it.
    if (relative.empty() || relative.has_root_path() || relative == "." || *relative.begin() == "..")
    {
        GetLog()->WriteWarning("Refused a path outside the game's folder: " + WideToUtf8(relativePath));
        return fs::path();
    }
    return fs::path(GetExecutableFolder()) / relative;
}

// The target name itself when it is free, else "name (2).ext", "name (3).ext", ...
fs::path FreeName(const fs::path& folder, const fs::path& fileName)
{
    fs::path target = folder / fileName;
    boost::system::error_code error;
    // With "Sea.jpg" and "Sea (2).jpg" present, the loop ends at "Sea (3).jpg". An error while
    // checking counts as not existing and also ends the loop.
    for (int copy = 2; fs::exists(target, error); ++copy)
        target = folder / (fileName.stem().wstring() + L" (" + std::to_wstring(copy) + L")" +
                           fileName.extension().wstring());
    return target;
}

} // namespace

std::wstring GetSpecialFolderPath(int folderId)
{
    WCHAR buffer[MAX_PATH] = {};
    // FALSE asks the system not to create a missing folder.
    if (!SHGetSpecialFolderPathW(nullptr, buffer, folderId, FALSE))
        return std::wstring();
    return buffer;
}

void SaveResourceToFolder(int folderId, const std::wstring& relativePath)
{
    const fs::path source = GameFile(relativePath);
    const std::wstring folder = GetSpecialFolderPath(folderId);
    if (source.empty() || folder.empty())
        return;
    // Copies fail rather than overwrite, should a file of the chosen name appear meanwhile.
    const fs::path target = FreeName(folder, source.filename());
    CopyFileW(source.wstring().c_str(), target.wstring().c_str(), TRUE);
}

void SaveResourceToDocumentsFolder(const std::wstring& relativePath)
{
    SaveResourceToFolder(documentsFolderId, relativePath);
}

void SaveResourceToMusicFolder(const std::wstring& relativePath) { SaveResourceToFolder(musicFolderId, relativePath); }

void SaveResourceToPicturesFolder(const std::wstring& relativePath)
{
    SaveResourceToFolder(picturesFolderId, relativePath);
}

std::wstring GetMusicFolderPath() { return GetSpecialFolderPath(musicFolderId); }

std::wstring GetPicturesFolderPath() { return GetSpecialFolderPath(picturesFolderId); }

void SetDesktopWallpaper(const std::wstring& relativePath)
{
    const fs::path picture = GameFile(relativePath);
    if (picture.empty())
        return;
    // The system call takes a non-const pointer, hence the writable copy. SPIF_UPDATEINIFILE
    // stores the choice in the user's profile, so it lasts beyond the session.
    std::wstring fullPath = picture.wstring();
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, &fullPath[0], SPIF_UPDATEINIFILE);
}

void SetDesktopScreenSaver(const std::wstring& relativePath)
{
    const fs::path screenSaver = GameFile(relativePath);
    if (screenSaver.empty() || !boost::iequals(screenSaver.extension().wstring(), L".scr"))
        return;
    const std::wstring fullPath = screenSaver.wstring();
    // Without a buffer the call returns the size needed, counting the terminating zero; 0 means
    // failure, for example when the file does not exist.
    const DWORD size = GetShortPathNameW(fullPath.c_str(), nullptr, 0);
    if (size == 0)
        return;
    std::wstring shortPath(size, L'\0');
    // On success the length excludes the zero: a size of 20 gives 19. A result not below the size
    // means the path no longer fits the buffer.
    const DWORD length = GetShortPathNameW(fullPath.c_str(), &shortPath[0], size);
    if (length == 0 || length >= size)
        return;
    // Drops the spare zero, so that size() + 1 below counts exactly one: 19 characters are stored
    // as 40 bytes.
    shortPath.resize(length);

    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // Stored whole, with its terminating zero.
    const DWORD bytes = static_cast<DWORD>((shortPath.size() + 1) * sizeof(WCHAR));
    RegSetValueExW(key, L"SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(shortPath.c_str()), bytes);
    RegCloseKey(key);
}

void SetClipboardText(const std::wstring& text)
{
    const SIZE_T bytes = (text.size() + 1) * sizeof(WCHAR);
    // SetClipboardData needs movable memory. The block is filled before the clipboard is opened,
    // so a failed allocation leaves the clipboard's contents alone.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
    if (!memory)
        return;
    void* target = GlobalLock(memory);
    if (!target)
    {
        GlobalFree(memory);
        return;
    }
    std::memcpy(target, text.c_str(), bytes);
    GlobalUnlock(memory);
    // Until the clipboard accepts the block it still belongs to this function, which must free it
    // on failure.
    if (!OpenClipboard(nullptr))
    {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // The clipboard owns the memory once it accepts it.
    if (!SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
    CloseClipboard();
}

std::wstring GetClipboardText()
{
    if (!OpenClipboard(nullptr))
        return std::wstring();
    std::wstring text;
    HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    const WCHAR* locked = memory ? static_cast<const WCHAR*>(GlobalLock(memory)) : nullptr;
    if (locked)
    {
        // The memory belongs to the clipboard: copy it, bounded by its size, before closing.
        const std::size_t capacity = GlobalSize(memory) / sizeof(WCHAR);
        std::size_t length = 0;
        // Stops at the first zero or at the block's end, so text without a terminator is not read
        // past its memory: 10 bytes allow at most 5 characters.
        while (length < capacity && locked[length] != L'\0')
            ++length;
        text.assign(locked, length);
        GlobalUnlock(memory);
    }
    CloseClipboard();
    return text;
}

} // namespace Kavo
