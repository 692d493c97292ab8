#pragma once

// The process and desktop half of the Win32 calls the engine makes: errors, handles, the named
// mutex, the module path, time, special folders, files, the shell, the clipboard, system parameters,
// the registry values read for machine facts, memory, computer name, locale, OS version, the console.

#include "platform/win32/Win32Types.h"

#include <string>

// Error codes (GetLastError) and registry results.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLIPBOARD_NOT_OPEN 1418L

DWORD GetLastError();
void SetLastError(DWORD error);
BOOL CloseHandle(HANDLE handle);

// Named mutex. The name is a lock file (flock) in the user's runtime folder ($XDG_RUNTIME_DIR, or the
// XDG state folder), so a second process - or a second CreateMutexW in this one - sees
// ERROR_ALREADY_EXISTS while the first handle is open. The lock ends with CloseHandle.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// The running executable (/proc/self/exe).
HMODULE GetModuleHandleW(LPCWSTR moduleName);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD capacity);

// The narrow command line that WinMain receives: the arguments after the program name, joined by
// single blanks.
std::string CommandLineFromArguments(int argumentCount, char* arguments[]);

// Time.
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);
DWORD GetTickCount();

// The calling thread's stack: the lowest usable address and the address just above its top (the
// stack grows down from there). The main thread's stack is bounded by RLIMIT_STACK, another
// thread's by the size it was created with; a guard page is not part of it. Both are 0 when the
// bounds cannot be found.
void GetCurrentThreadStackLimits(ULONG_PTR* lowLimit, ULONG_PTR* highLimit);

// Special folders. Application data is the XDG data folder, local application data the XDG state
// folder, common application data the first XDG data-dirs folder; Documents, Music and Pictures come
// from ~/.config/user-dirs.dirs (XDG_DOCUMENTS_DIR, XDG_MUSIC_DIR, XDG_PICTURES_DIR).
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYMUSIC 0x000D
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

// Files. CopyFileW writes a temporary file beside the target and renames it over the target, so a
// failed copy leaves nothing behind. Short (8.3) names do not exist here: the short path is the path.
BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists);
DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD capacity);

// Writing files: CreateFileW opens a file for writing only (GENERIC_WRITE; CREATE_NEW fails on an
// existing file, CREATE_ALWAYS empties it; sharing, security, flags and template are ignored).
// FlushFileBuffers returns once the file's bytes are on the disk (fsync). MoveFileExW renames a
// file, over an existing one with MOVEFILE_REPLACE_EXISTING; with MOVEFILE_WRITE_THROUGH it returns
// once the rename itself is on the disk (the target's folder is synced). CloseHandle closes.
// A lock file: GENERIC_READ | GENERIC_WRITE without sharing and OPEN_ALWAYS opens (or makes) the
// file, and fails with ERROR_SHARING_VIOLATION while another such handle, of this process or
// another, has it open.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_ALWAYS 4
#define ERROR_SHARING_VIOLATION 32L
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_WRITE_THROUGH 0x00000008
#define ERROR_FILE_EXISTS 80L
#define ERROR_DISK_FULL 112L
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, LPDWORD written, LPVOID overlapped);
BOOL FlushFileBuffers(HANDLE file);
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

// Shell. Only the "open" verb: the file or URL is handed to xdg-open as one argument (never through
// a shell); a target that begins with "-" is refused.
#define SEE_MASK_FLAG_NO_UI 0x00000400
struct SHELLEXECUTEINFOW
{
    DWORD cbSize;
    ULONG_PTR fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
};
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);

// Clipboard text (SDL's clipboard) and the global memory that carries it.
#define CF_UNICODETEXT 13
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL memory);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE memory);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

// System parameters. The work area is the display's usable bounds. Wallpaper requests are recorded
// and change nothing on the desktop; a picture outside the executable's folder is refused.
#define SPI_SETDESKWALLPAPER 0x0014
#define SPI_GETWORKAREA 0x0030
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002
BOOL SystemParametersInfoW(UINT action, UINT parameter, PVOID value, UINT winIni);

// Registry. Only a small registry exists: HKEY_LOCAL_MACHINE holds the processor key
// "HARDWARE\DESCRIPTION\System\CentralProcessor\0" (VendorIdentifier, Identifier, ProcessorNameString,
// ~Mhz from /proc/cpuinfo); HKEY_CURRENT_USER keys live in memory for the process. Setting the
// screen saver ("Control Panel\Desktop", "SCRNSAVE.EXE") is recorded like a wallpaper request and
// refused for a file outside the executable's folder.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L
#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES attributes, PHKEY result, LPDWORD disposition);
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD bytes);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes);
LONG RegCloseKey(HKEY key);

// Memory (/proc/meminfo; the page file is physical memory plus swap) and the process's private bytes
// (resident anonymous memory plus swapped memory of the process).
struct MEMORYSTATUS
{
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
struct MEMORYSTATUSEX
{
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

struct PROCESS_MEMORY_COUNTERS_EX
{
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
    SIZE_T PrivateUsage;
};
typedef PROCESS_MEMORY_COUNTERS_EX PROCESS_MEMORY_COUNTERS;
HANDLE GetCurrentProcess();
BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD bytes);

// Computer name (the host name), locale (LOCALE_SLANGUAGE: the language and territory of the
// LC_ALL / LC_MESSAGES / LANG locale) and OS version (Windows 10.0 workstation as far as the version
// numbers go; the service-pack text names the distribution from /etc/os-release and the kernel, and the
// build number is the kernel's major and minor version as 0xMMmm).
#define MAX_COMPUTERNAME_LENGTH 15
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_SLANGUAGE 0x00000002
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int capacity);

#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1
struct OSVERSIONINFOW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
BOOL GetVersionExW(OSVERSIONINFOW* info);
BOOL GetVersionExW(OSVERSIONINFOEXW* info);

// Console text colour: FOREGROUND_* bits become ANSI colours when standard output is a terminal.
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))
#define FOREGROUND_BLUE 0x0001
#define FOREGROUND_GREEN 0x0002
#define FOREGROUND_RED 0x0004
#define FOREGROUND_INTENSITY 0x0008
HANDLE GetStdHandle(DWORD which);
BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes);
