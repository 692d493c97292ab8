/*
 * Provides the Win32 layer's common helpers: starting SDL video, converting and copying text, and
 * finding files and folders through POSIX calls. Video is started on the first request and later
 * callers get the remembered outcome. The folder lookups lean on each other: an XDG folder falls
 * back to the home folder, which falls back to the user database and then to /tmp.
 */
#include "platform/win32/Win32KeyEventState.h"
#include "platform/win32/Win32Internal.h"

#include "Kavo/application/StringHelpers.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Win32
{

bool EnsureVideo()
{
    // A failed start is remembered too, so it is not tried again. The language runs this
    // initialiser once even when several threads arrive together.
    static const bool started = [] {
        // Closing the last window is a WM_CLOSE for the program to answer, not a quit request;
        // SDL_QUIT then only comes from signals.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        Win32::ReportSystemKeyEvents();
        // Windows are OpenGL windows: the GL library stays loaded for the whole process instead of
        // being loaded with each first window and unloaded with each last one.
        SDL_GL_LoadLibrary(nullptr);
        return true;
    }();
    return started;
}

bool IsHeadless()
{
    // Once video runs, the driver in use decides; before that, the one the environment asks for.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(display && *display) && !(wayland && *wayland);
}

} // namespace Win32

namespace Win32::Detail
{

std::string ToUtf8(LPCWSTR text) { return text ? Kavo::WideToUtf8(text) : std::string(); }
std::wstring FromUtf8(const std::string& text) { return Kavo::Utf8ToWide(text); }

bool CopyToBuffer(const std::wstring& text, LPWSTR buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0)
        return false;
    // Five characters need a capacity of 6. A smaller buffer gets an empty string, not a cut one.
    if (text.size() + 1 > capacity)
    {
        buffer[0] = L'\0';
        return false;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = L'\0';
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::size_t limit)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    contents.clear();
    char block[4096];
    // The last block is usually short: the read then fails, but gcount still tells how many bytes
    // to append.
    while (file.read(block, sizeof block) || file.gcount() > 0)
    {
        contents.append(block, static_cast<std::size_t>(file.gcount()));
        // Checked after the append, so a refused file leaves its beginning in contents.
        if (contents.size() > limit)
            return false;
    }
    return true;
}

std::string ExecutableFolderUtf8()
{
    char path[4096];
    // readlink writes no terminator, so the length it returns bounds the string.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.find_last_of('/'));
}

bool MakeFolders(const std::string& path)
{
    // For "/a/b/c" the loop makes "/a" and "/a/b", and the call after it the whole path. Single
    // failures are ignored because folders often exist already; the final stat decides.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    // The entry's strings lie in the local buffer, so the folder is copied into the returned
    // string before that goes away.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

std::string XdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    return HomeFolder() + "/" + fallback;
}

} // namespace Win32::Detail
