// Special folders, file copies, the shell, the clipboard and system parameters.

#include "platform/win32/Win32Internal.h"
#include "platform/win32/Win32Testing.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed on to xdg-open, which so runs with this process's environment.
extern char** environ;

namespace Win32::Detail
{

// Reads "XDG_<NAME>_DIR" from user-dirs.dirs text: a double-quoted value that is "$HOME/..." or an
// absolute path, with backslash escapes. Empty when the entry is missing or invalid; a value of
// $HOME alone (a disabled folder) gives the home folder.
std::string UserDirFromText(const std::string& text, const std::string& name, const std::string& home)
{
    // The opening quote is part of the key, so an unquoted value does not match.
    std::string key = "XDG_" + name + "_DIR=\"";
    // The search goes on after a match, so the last valid entry wins.
    std::string found;
    for (std::size_t begin = 0; begin < text.size();)
    {
        std::size_t end = text.find('\n', begin);
        std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        begin = end == std::string::npos ? text.size() : end + 1;
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value;
        bool closed = false;
        for (std::size_t i = start + key.size(); i < line.size() && !closed; ++i)
        {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the value.
            if (line[i] == '\\' && i + 1 < line.size())
                value += line[++i];
            else if (line[i] == '"')
                closed = true;
            else
                value += line[i];
        }
        // A value without its closing quote is skipped and an earlier valid one is kept.
        if (!closed)
            continue;
        // With a home of "/home/me", "$HOME/Music" drops its first 5 characters and becomes
        // "/home/me/Music". "$HOMES" matches neither form and is ignored.
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
            found = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            found = value;
    }
    // Trailing slashes go, but a lone "/" stays.
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    return found;
}

} // namespace Win32::Detail

using namespace Win32::Detail;

namespace
{

std::string UserDir(const char* name, const char* fallback)
{
    std::string home = HomeFolder();
    std::string text;
    // The result is not tested: a missing file leaves the text empty, no entry is found and the
    // fallback below the home folder is used.
    ReadWholeFile(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", text, 1u << 20);
    std::string folder = UserDirFromText(text, name, home);
    return folder.empty() ? home + "/" + fallback : folder;
}

std::string FirstDataDir()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // Of "/usr/share:/opt/share" this takes "/usr/share". An unset, empty or relative first entry
    // gives the default.
    std::string first = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : std::string();
    return !first.empty() && first[0] == '/' ? first : "/usr/local/share";
}

// The folder of a CSIDL value; empty for folders this system does not have.
std::string FolderOf(int folder)
{
    // The low byte is the folder's number; the higher bits carry flags such as CSIDL_FLAG_CREATE.
    switch (folder & 0xFF)
    {
    case CSIDL_APPDATA: return XdgFolder("XDG_DATA_HOME", ".local/share");
    case CSIDL_LOCAL_APPDATA: return XdgFolder("XDG_STATE_HOME", ".local/state");
    case CSIDL_COMMON_APPDATA: return FirstDataDir();
    case CSIDL_PERSONAL: return UserDir("DOCUMENTS", "Documents");
    case CSIDL_MYMUSIC: return UserDir("MUSIC", "Music");
    case CSIDL_MYPICTURES: return UserDir("PICTURES", "Pictures");
    default: return std::string();
    }
}

// The buffer must have room for MAX_PATH characters. It fails when the folder is unknown, cannot
// be made on request, or has a path too long for the buffer.
bool FolderPath(int folder, bool create, LPWSTR path)
{
    std::string found = FolderOf(folder);
    if (found.empty() || (create && !MakeFolders(found)))
        return false;
    return CopyToBuffer(FromUtf8(found), path, MAX_PATH);
}

bool CopyContents(int from, int to)
{
    char block[65536];
    for (;;)
    {
        ssize_t got = read(from, block, sizeof block);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // write may take only part of a block: after 40000 of 65536 bytes the next call starts at
        // byte 40000. An interrupted call adds nothing and is repeated.
        for (ssize_t written = 0; written < got;)
        {
            ssize_t put = write(to, block + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno != EINTR)
                return false;
            written += put > 0 ? put : 0;
        }
    }
}

// Guards the five variables below, and is also held during the real clipboard calls.
std::mutex testingMutex;
bool fakeClipboard = false;
std::wstring fakeClipboardText;
std::function<bool(const std::wstring&)> shellOpenHandler;
std::wstring desktopFilesFolder;
std::vector<Win32Testing::DesktopRequest> desktopRequests;

// Starts xdg-open with the target as its only argument and reaps it on a thread of its own.
bool StartXdgOpen(const std::string& target)
{
    char program[] = "xdg-open";
    // The argument list needs writable characters, hence the copies. No shell is involved, so
    // spaces and quotes in the target reach xdg-open unchanged.
    std::vector<char> argument(target.begin(), target.end());
    argument.push_back('\0');
    char* arguments[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    // Success means only that the program was started; whether it could open the target is not
    // reported.
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0)
        return false;
    // Without this wait the finished child would remain a zombie as long as this process runs. The
    // loop repeats only after an interrupting signal.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}

bool ShellOpen(LPCWSTR verb, LPCWSTR file)
{
    if (verb && std::wstring(verb) != L"open")
        return false;
    // A leading dash is refused because xdg-open would take the target for an option.
    if (!file || !*file || file[0] == L'-')
        return false;
    {
        std::lock_guard<std::mutex> lock(testingMutex);
        // The handler runs with the mutex held, so it must not call the clipboard or Win32Testing
        // functions that lock it again; that would deadlock.
        if (shellOpenHandler)
            return shellOpenHandler(file);
    }
    return StartXdgOpen(ToUtf8(file));
}

// A global memory block: the bytes and a lock count.
struct GlobalBlock
{
    // Not resized after allocation, so the pointer GlobalLock returns holds until the block is
    // freed.
    std::vector<std::uint8_t> bytes;
};
std::mutex globalsMutex;
// The blocks that are alive. Only the keys count; the value is always true.
std::map<GlobalBlock*, bool> globals;

// The pointer is looked up without being followed, so an unknown or freed handle gives null. The
// lock ends with the call: the block stays valid only while no other thread frees it.
GlobalBlock* FindBlock(HGLOBAL memory)
{
    std::lock_guard<std::mutex> lock(globalsMutex);
    auto* block = static_cast<GlobalBlock*>(memory);
    return globals.count(block) ? block : nullptr;
}

// One flag for the whole process: while it is set, a second OpenClipboard fails, whoever calls it.
bool clipboardOpen = false;
HGLOBAL clipboardRead = nullptr; // the block GetClipboardData handed out; the clipboard owns it

// Without a fake clipboard and without video the text is dropped silently.
void SetClipboardTextNow(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(testingMutex);
    if (fakeClipboard)
        fakeClipboardText = text;
    else if (Win32::EnsureVideo())
        SDL_SetClipboardText(ToUtf8(text.c_str()).c_str());
}

std::wstring GetClipboardTextNow()
{
    std::lock_guard<std::mutex> lock(testingMutex);
    if (fakeClipboard)
        return fakeClipboardText;
    if (!Win32::EnsureVideo() || !SDL_HasClipboardText())
        return std::wstring();
    char* text = SDL_GetClipboardText();
    // SDL's text is converted before it is released; it has to go back through SDL_free.
    std::wstring wide = FromUtf8(text ? text : "");
    SDL_free(text);
    return wide;
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, so an empty result also means a missing file.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

namespace Win32::Detail
{

// A wallpaper or screen saver must be an existing file inside the allowed folder (links resolved).
bool RecordDesktopRequest(const char* kind, const std::wstring& path)
{
    std::wstring allowed;
    {
        // The setting is copied out so that the mutex is not held during the file lookups.
        std::lock_guard<std::mutex> lock(testingMutex);
        allowed = desktopFilesFolder;
    }
    // Until a folder has been set, the executable's own folder is the allowed one.
    std::string folder = RealPath(allowed.empty() ? ExecutableFolderUtf8() : ToUtf8(allowed.c_str()));
    std::string file = RealPath(ToUtf8(path.c_str()));
    // The slash is part of the comparison: for the folder "/data/art" a file in "/data/artwork"
    // does not match.
    if (folder.empty() || file.empty() || file.compare(0, folder.size() + 1, folder + "/") != 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::lock_guard<std::mutex> lock(testingMutex);
    // The request is only noted, with the path as it was given; the desktop itself is not changed.
    desktopRequests.push_back({kind, path});
    return true;
}

} // namespace Win32::Detail

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path)
{
    if (!path)
        return E_INVALIDARG;
    // Emptied first, so a failed lookup leaves an empty string rather than old contents.
    path[0] = L'\0';
    // The wish to create the folder arrives as a flag inside the folder number here, while
    // SHGetSpecialFolderPathW has a parameter for it.
    return FolderPath(folder, (folder & CSIDL_FLAG_CREATE) != 0, path) ? S_OK : E_FAIL;
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int folder, BOOL create)
{
    if (!path)
        return FALSE;
    path[0] = L'\0';
    return FolderPath(folder, create != FALSE, path) ? TRUE : FALSE;
}

BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists)
{
    std::string from = ToUtf8(source), to = ToUtf8(target);
    struct stat info;
    if (failIfExists && stat(to.c_str(), &info) == 0)
    {
        SetLastError(80); // ERROR_FILE_EXISTS
        return FALSE;
    }
    int input = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // Tested on the opened descriptor, so the answer is about the very file that is read. Folders
    // and devices are refused.
    if (input < 0 || fstat(input, &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (input >= 0)
            close(input);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The copy is written beside the target, and thus normally on the same file system, where
    // rename replaces the target in one step. A copy that fails halfway leaves an existing target
    // as it was.
    std::string temporary = to + ".kavo-copy-XXXXXX";
    int output = mkostemp(&temporary[0], O_CLOEXEC);
    // mkostemp creates a file only its owner can use; the source's permission bits are put on it
    // before it takes the target's name.
    bool copied = output >= 0 && CopyContents(input, output) && fchmod(output, info.st_mode & 0777) == 0;
    // close stands before the old result so that it runs after a failed copy too, and its own
    // failure counts because write errors can show up that late.
    copied = output >= 0 && close(output) == 0 && copied;
    close(input);
    if (copied && rename(temporary.c_str(), to.c_str()) == 0)
        return TRUE;
    if (output >= 0)
        unlink(temporary.c_str());
    // Without a temporary file the target's folder is blamed; later failures, such as a rename
    // onto a folder, count as denied access.
    SetLastError(output >= 0 ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return FALSE;
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD capacity)
{
    struct stat info;
    if (!longPath || stat(ToUtf8(longPath).c_str(), &info) != 0)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::wstring path = longPath;
    // There are no short names here, so the path itself is returned. For 10 characters a missing
    // or small buffer gives 11, the size needed with the terminator, and a successful copy gives
    // 10.
    if (!shortPath || capacity < path.size() + 1)
        return static_cast<DWORD>(path.size() + 1);
    CopyToBuffer(path, shortPath, capacity);
    return static_cast<DWORD>(path.size());
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    if (!info)
        return FALSE;
    bool opened = ShellOpen(info->lpVerb, info->lpFile);
    // Callers of the shell functions take values above 32 as success, so 33 stands for opened and
    // 2 for file not found.
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(opened ? 33 : 2));
    if (!opened)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return opened ? TRUE : FALSE;
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int)
{
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(ShellOpen(verb, file) ? 33 : 2));
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    (void)flags; // memory is always zeroed and never moves
    // A request for 0 bytes gets one byte, so that there is something to point at.
    auto* block = new GlobalBlock{std::vector<std::uint8_t>(bytes ? bytes : 1, 0)};
    std::lock_guard<std::mutex> lock(globalsMutex);
    globals[block] = true;
    return block;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::lock_guard<std::mutex> lock(globalsMutex);
    auto* block = static_cast<GlobalBlock*>(memory);
    // Null means success and the handle itself means failure. Erasing first makes a second call
    // for the same block fail instead of deleting it twice.
    if (!globals.erase(block))
        return memory;
    delete block;
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    GlobalBlock* block = FindBlock(memory);
    return block ? block->bytes.data() : nullptr;
}

// Locks are not counted, as blocks do not move: the result only tells whether the block exists.
BOOL GlobalUnlock(HGLOBAL memory) { return FindBlock(memory) ? TRUE : FALSE; }

SIZE_T GlobalSize(HGLOBAL memory)
{
    GlobalBlock* block = FindBlock(memory);
    return block ? block->bytes.size() : 0;
}

BOOL OpenClipboard(HWND)
{
    if (clipboardOpen)
        return FALSE;
    clipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!clipboardOpen)
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!clipboardOpen)
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    SetClipboardTextNow(std::wstring());
    return TRUE;
}

// The clipboard takes the block: its text (up to the first zero or the block's end) is copied out
// and the block freed.
HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    GlobalBlock* block = FindBlock(memory);
    // On this path the block is not taken, so it still belongs to the caller.
    if (!clipboardOpen || format != CF_UNICODETEXT || !block)
    {
        SetLastError(clipboardOpen ? ERROR_INVALID_PARAMETER : ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Rounds down: with a 4-byte wchar_t, 10 bytes hold 2 characters and the last 2 bytes are
    // ignored.
    std::size_t characters = block->bytes.size() / sizeof(wchar_t);
    std::wstring text(characters, L'\0');
    std::memcpy(&text[0], block->bytes.data(), characters * sizeof(wchar_t));
    // The string's own terminator stops the count when the block has no zero.
    text.resize(std::wcslen(text.c_str()));
    SetClipboardTextNow(text);
    GlobalFree(memory);
    // By now the handle is dead and serves only as a non-null sign of success.
    return memory;
}

HANDLE GetClipboardData(UINT format)
{
    if (!clipboardOpen || format != CF_UNICODETEXT)
    {
        SetLastError(clipboardOpen ? ERROR_INVALID_PARAMETER : ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    std::wstring text = GetClipboardTextNow();
    // An empty clipboard gives null without setting an error.
    if (text.empty())
        return nullptr;
    // The block from the previous call ends here, so a caller must not keep its pointer past the
    // next call or free it. The first time this is null, which GlobalFree ignores.
    GlobalFree(clipboardRead);
    clipboardRead = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(clipboardRead), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return clipboardRead;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    // Unlike reading the data, this works while the clipboard is closed.
    return format == CF_UNICODETEXT && !GetClipboardTextNow().empty() ? TRUE : FALSE;
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID value, UINT)
{
    if (action == SPI_GETWORKAREA && value && Win32::EnsureVideo())
    {
        SDL_Rect bounds = {0, 0, 0, 0};
        // A 1920 x 1080 screen is assumed when SDL reports no usable area. The result holds edges,
        // not sizes: a 1920 x 1050 area starting at y = 30 gives a bottom of 1080.
        if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
            bounds = {0, 0, 1920, 1080};
        *static_cast<RECT*>(value) = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        return TRUE;
    }
    if (action == SPI_SETDESKWALLPAPER && value)
        return RecordDesktopRequest("wallpaper", static_cast<LPCWSTR>(value)) ? TRUE : FALSE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

namespace Win32Testing
{

void UseFakeClipboard(bool fake)
{
    std::lock_guard<std::mutex> lock(testingMutex);
    fakeClipboard = fake;
    // Cleared when switching either way, so no text carries over from one test to the next.
    fakeClipboardText.clear();
}

void SetShellOpenHandler(std::function<bool(const std::wstring&)> handler)
{
    std::lock_guard<std::mutex> lock(testingMutex);
    // An empty handler brings xdg-open back.
    shellOpenHandler = std::move(handler);
}

void SetDesktopFilesFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> lock(testingMutex);
    desktopFilesFolder = folder;
}

std::vector<DesktopRequest> GetDesktopRequests()
{
    std::lock_guard<std::mutex> lock(testingMutex);
    // A copy made under the lock, which later requests do not change.
    return desktopRequests;
}

void ClearDesktopRequests()
{
    std::lock_guard<std::mutex> lock(testingMutex);
    desktopRequests.clear();
}

} // namespace Win32Testing
