// Machine facts: the registry (processor key and in-memory user keys), memory, computer name,
// locale and OS version.

#include "platform/win32/Win32Internal.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <map>
#include <mutex>
#include <sys/utsname.h>
#include <unistd.h>

namespace Win32::Detail
{

// "key: value" lines of /proc/cpuinfo, /proc/meminfo or /proc/self/status; the first occurrence wins.
std::map<std::string, std::string> ParseColonFields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    for (std::size_t begin = 0; begin < text.size();)
    {
        // A last line without a newline ends at the text's size: find gives npos, min turns it
        // into size(), and begin then passes the end and stops the loop.
        std::size_t end = std::min(text.find('\n', begin), text.size());
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // For a string of blanks only, the first erase removes everything; the second search then
        // gives npos, and npos + 1 wraps to 0, which is a valid position in the empty string.
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t\r") + 1);
            return s;
        };
        // emplace leaves an existing entry alone. /proc/cpuinfo repeats its block for each logical
        // processor, so the fields describe the first one listed.
        fields.emplace(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return fields;
}

// KEY=value and KEY="value" lines of /etc/os-release.
std::map<std::string, std::string> ParseOsRelease(const std::string& text)
{
    std::map<std::string, std::string> fields;
    for (std::size_t begin = 0; begin < text.size();)
    {
        std::size_t end = std::min(text.find('\n', begin), text.size());
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        std::size_t equals = line.find('=');
        // An empty line has no '=', so the first test skips it before line[0] is looked at.
        if (equals == std::string::npos || line[0] == '#')
            continue;
        std::string value = line.substr(equals + 1);
        // The length test keeps a value that is a single quote character from counting as its own
        // closing quote.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Assignment lets a later line replace an earlier one with the same key, the reverse of
        // ParseColonFields.
        fields[line.substr(0, equals)] = value;
    }
    return fields;
}

} // namespace Win32::Detail

using namespace Win32::Detail;

namespace
{

// The result of the read is not passed on: if the text stays empty the map is empty too, and
// callers see missing fields. The limit handed to ReadWholeFile is 16 MiB.
std::map<std::string, std::string> ReadFields(const char* path)
{
    std::string text;
    ReadWholeFile(path, text, 16u << 20);
    return ParseColonFields(text);
}

// A missing key and a key with an empty value both give an empty string, so callers test empty()
// to choose a fallback.
std::string Field(const std::map<std::string, std::string>& fields, const char* key)
{
    auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

// /proc/meminfo and /proc/self/status give kB.
ULONGLONG Kilobytes(const std::map<std::string, std::string>& fields, const char* key)
{
    // strtoull stops at the blank before the unit, so "2048 kB" gives 2048 * 1024 = 2097152 bytes.
    // A missing field converts to 0.
    return std::strtoull(Field(fields, key).c_str(), nullptr, 10) * 1024;
}

// ---- Registry ----

struct RegistryValue
{
    DWORD type;
    std::vector<BYTE> data;
};
using RegistryKeyValues = std::map<std::wstring, RegistryValue>;

// What an HKEY from NewHandle points to. The flag picks the tree: the machine tree has one fixed
// key, the user tree lives in userKeys.
struct OpenKey
{
    bool machine;
    std::wstring path; // lower case
};

// Guards userKeys and openKeys. FromHandle, Resolve, NewHandle and ReadValue take no lock
// themselves, so the caller must hold it; the mutex is not recursive, so they must not lock it
// again.
std::mutex registryMutex;
// Each path stands alone: creating "a\b" adds no entry for "a", which therefore cannot be opened
// until it is created itself.
std::map<std::wstring, RegistryKeyValues> userKeys; // by lower-case path
// Only the presence of a pointer matters; it marks the handle as live.
std::map<OpenKey*, bool> openKeys;

// Folds A to Z only, whatever the locale; other letters stay as they are and so still differ by
// case. Key paths and value names go through here before they are stored or looked up.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = c - L'A' + L'a';
    return text;
}

// Compared with paths that Lower has folded, so these constants must be written in lower case.
const std::wstring ProcessorKey = L"hardware\\description\\system\\centralprocessor\\0";
const std::wstring DesktopKey = L"control panel\\desktop";

// The data includes the terminating zero, as registry text does: "AB" takes 3 * sizeof(wchar_t)
// bytes.
RegistryValue TextValue(const std::string& text)
{
    std::wstring wide = FromUtf8(text);
    RegistryValue value{REG_SZ, std::vector<BYTE>((wide.size() + 1) * sizeof(wchar_t))};
    std::memcpy(value.data.data(), wide.c_str(), value.data.size());
    return value;
}

RegistryValue NumberValue(DWORD number)
{
    RegistryValue value{REG_DWORD, std::vector<BYTE>(sizeof(DWORD))};
    std::memcpy(value.data.data(), &number, sizeof number);
    return value;
}

// Windows names x86-64 processors "Intel64 Family f Model m Stepping s" (AMD: "AMD64 ...").
std::string ProcessorIdentifier(const std::map<std::string, std::string>& cpu, const std::string& vendor)
{
    // Processors whose cpuinfo has no "cpu family" line are named by uname's machine string
    // instead, for example "aarch64".
    if (!Field(cpu, "cpu family").empty())
        return std::string(vendor == "AuthenticAMD" ? "AMD64" : "Intel64") + " Family " + Field(cpu, "cpu family") +
               " Model " + Field(cpu, "model") + " Stepping " + Field(cpu, "stepping");
    utsname system;
    return uname(&system) == 0 ? system.machine : "Unknown";
}

// The cpufreq file holds kilohertz, so 3600000 gives 3600. When it yields no number or zero, the
// "cpu MHz" field is rounded instead, 2399.998 to 2400; if that is missing too, the result is 0.
DWORD ProcessorMegahertz(const std::map<std::string, std::string>& cpu)
{
    std::string maxFrequency;
    ReadWholeFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", maxFrequency, 64);
    if (unsigned long kilohertz = std::strtoul(maxFrequency.c_str(), nullptr, 10))
        return static_cast<DWORD>(kilohertz / 1000);
    return static_cast<DWORD>(std::lround(std::strtod(Field(cpu, "cpu MHz").c_str(), nullptr)));
}

RegistryKeyValues ProcessorValues()
{
    std::map<std::string, std::string> cpu = ReadFields("/proc/cpuinfo");
    std::string vendor = Field(cpu, "vendor_id");
    // Without a vendor_id line, as on ARM, the implementer code stands in, giving text such as
    // "CPU implementer 0x41".
    if (vendor.empty())
        vendor = Field(cpu, "CPU implementer").empty() ? "Unknown" : "CPU implementer " + Field(cpu, "CPU implementer");
    std::string name = Field(cpu, "model name");
    RegistryKeyValues values;
    // The names are in lower case because ReadValue is given names already folded by Lower.
    values[L"vendoridentifier"] = TextValue(vendor);
    values[L"identifier"] = TextValue(ProcessorIdentifier(cpu, vendor));
    values[L"processornamestring"] = TextValue(name.empty() ? ProcessorIdentifier(cpu, vendor) : name);
    values[L"~mhz"] = NumberValue(ProcessorMegahertz(cpu));
    return values;
}

// The pointer is only compared with the registered ones, not followed, so a handle that was closed
// or never issued gives null instead of a bad access.
OpenKey* FromHandle(HKEY key)
{
    auto* open = reinterpret_cast<OpenKey*>(key);
    return openKeys.count(open) ? open : nullptr;
}

// The full lower-case path of a sub-key of a predefined or open key; false for unknown keys.
bool Resolve(HKEY key, LPCWSTR subKey, bool& machine, std::wstring& path)
{
    // A null sub-key counts as empty, which means the key itself.
    std::wstring sub = Lower(subKey ? subKey : L"");
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER)
    {
        machine = key == HKEY_LOCAL_MACHINE;
        path = sub;
        return true;
    }
    OpenKey* open = FromHandle(key);
    if (!open)
        return false;
    machine = open->machine;
    // With "control panel" open, the sub-key "Desktop" gives "control panel\desktop", the same
    // path as from the predefined key. An empty sub-key gives a second handle to the same key.
    path = sub.empty() ? open->path : open->path + L"\\" + sub;
    return true;
}

// Every call allocates its own OpenKey, even for a path that is already open. RegCloseKey frees
// it, so each handle needs its own close.
HKEY NewHandle(bool machine, const std::wstring& path)
{
    auto* open = new OpenKey{machine, path};
    openKeys[open] = true;
    return reinterpret_cast<HKEY>(open);
}

bool ReadValue(const OpenKey& key, const std::wstring& name, RegistryValue& value)
{
    if (key.machine)
    {
        if (key.path != ProcessorKey)
            return false;
        // Read once, at the first query of the processor key, and kept for the life of the
        // process; later changes of clock speed do not show.
        static const RegistryKeyValues processor = ProcessorValues();
        auto found = processor.find(name);
        // The comma expression copies the value only when it was found and then yields true;
        // otherwise the caller's value is untouched.
        return found != processor.end() && (value = found->second, true);
    }
    // The path is already in the map: opening requires it, creating adds it, and nothing here
    // removes a key. The subscript therefore adds no new key.
    auto& values = userKeys[key.path];
    auto found = values.find(name);
    return found != values.end() && (value = found->second, true);
}

// Text of a REG_SZ value as given: at most bytes / sizeof(wchar_t) characters, up to the first zero.
std::wstring TextOf(const BYTE* data, DWORD bytes)
{
    // The division drops an incomplete last character. With no whole character the copy is
    // skipped, so null data with a count of 0 is fine.
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(&text[0], data, text.size() * sizeof(wchar_t));
    // Without a zero, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find(L'\0'));
}

// ---- OS description ----

void FillVersion(OSVERSIONINFOW& info)
{
    info.dwMajorVersion = 10;
    info.dwMinorVersion = 0;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Zeroed first, so that if uname fails the strings are empty and the build number below
    // becomes 0.
    utsname system = {};
    uname(&system);
    unsigned major = 0, minor = 0;
    std::sscanf(system.release, "%u.%u", &major, &minor);
    // Packs the kernel's major and minor numbers into one byte each: 6.8 gives 6 * 256 + 8 = 1544.
    // The cap at 255 keeps a large minor number from spilling into the major one.
    info.dwBuildNumber = (std::min(major, 255u) << 8) | std::min(minor, 255u);
    std::string text;
    ReadWholeFile("/etc/os-release", text, 1u << 16);
    std::string name = ParseOsRelease(text)["PRETTY_NAME"];
    std::string description = (name.empty() ? std::string("Linux") : name) + ", " + system.sysname + " " + system.release;
    // Cut to 127 characters, which leaves room for the terminating zero that the fill below
    // provides.
    std::wstring wide = FromUtf8(description).substr(0, 127);
    std::fill(std::begin(info.szCSDVersion), std::end(info.szCSDVersion), L'\0');
    std::copy(wide.begin(), wide.end(), info.szCSDVersion);
}

// ---- Locale ----

std::string LocaleName()
{
    // The order is that of POSIX: LC_ALL overrides the category, and LANG is the default. A
    // variable set to an empty string counts as unset.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "C";
}

// "English (United States)" from the locale's identification; the locale name itself when the
// locale is not installed.
std::string LanguageDescription()
{
    std::string name = LocaleName();
    // Builds a separate locale object, so the locale of the process stays as it is.
    locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (!locale)
        return name;
    // Both strings are copied because they belong to the locale object and may not be used after
    // freelocale.
    std::string language = nl_langinfo_l(_NL_IDENTIFICATION_LANGUAGE, locale);
    std::string territory = nl_langinfo_l(_NL_IDENTIFICATION_TERRITORY, locale);
    freelocale(locale);
    // The C and POSIX locales, including forms such as "C.UTF-8", describe no real language, so
    // their own name is returned.
    if (language.empty() || name == "C" || name.rfind("C.", 0) == 0 || name == "POSIX")
        return name;
    return territory.empty() ? language : language + " (" + territory + ")";
}

} // namespace

// The machine tree offers just the processor key. On failure the caller's result is left
// unwritten; on success it owes a RegCloseKey.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    bool machine = false;
    std::wstring path;
    if (!result || !Resolve(key, subKey, machine, path))
        return ERROR_INVALID_HANDLE;
    bool exists = machine ? path == ProcessorKey : userKeys.count(path) != 0;
    if (!exists)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(machine, path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    bool machine = false;
    std::wstring path;
    if (!result || !Resolve(key, subKey, machine, path))
        return ERROR_INVALID_HANDLE;
    // The machine tree is read-only: its one existing key can be opened this way, but no other can
    // be made.
    if (machine && path != ProcessorKey)
        return ERROR_ACCESS_DENIED;
    // Must be worked out before the subscript below, which inserts the key and would make it look
    // as if it had been there.
    bool created = !machine && !userKeys.count(path);
    if (!machine)
        userKeys[path];
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(machine, path);
    return ERROR_SUCCESS;
}

// Supports the usual two calls: with null data it reports the size, then a second call with a
// large enough buffer gets the bytes. Type and size are also written when the answer is
// ERROR_MORE_DATA, so the caller can grow its buffer and retry.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD bytes)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    OpenKey* open = FromHandle(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    RegistryValue value;
    if (!ReadValue(*open, Lower(valueName ? valueName : L""), value))
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value.type;
    if (!bytes)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // Saved first because the next statement replaces the caller's capacity with the needed size.
    DWORD capacity = *bytes;
    *bytes = static_cast<DWORD>(value.data.size());
    if (!data)
        return ERROR_SUCCESS;
    if (capacity < value.data.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, value.data.data(), value.data.size());
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD bytes)
{
    std::wstring name = Lower(valueName ? valueName : L"");
    std::wstring path;
    {
        // The lock ends with this block, so RecordDesktopRequest runs without it. The path is
        // copied because another thread may close the key, and so delete the OpenKey, once the
        // lock is gone.
        std::lock_guard<std::mutex> lock(registryMutex);
        OpenKey* open = FromHandle(key);
        if (!open)
            return ERROR_INVALID_HANDLE;
        if (open->machine)
            return ERROR_ACCESS_DENIED;
        path = open->path;
    }
    if (!data && bytes)
        return ERROR_INVALID_PARAMETER;
    // The screen-saver value is also a request to the desktop. It must be REG_SZ and
    // RecordDesktopRequest must accept it; otherwise the call fails and the stored value stays as
    // it was.
    if (path == DesktopKey && name == L"scrnsave.exe")
    {
        if (type != REG_SZ || !RecordDesktopRequest("screensaver", TextOf(data, bytes)))
            return ERROR_ACCESS_DENIED;
    }
    std::lock_guard<std::mutex> lock(registryMutex);
    // Replaces type and data together. Zero bytes store an empty value.
    userKeys[path][name] = {type, std::vector<BYTE>(data, data + bytes)};
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // The predefined keys are not in openKeys, so closing them succeeds without doing anything.
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(registryMutex);
    OpenKey* open = FromHandle(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    // Taken out of openKeys before the delete, so that FromHandle no longer accepts the pointer.
    openKeys.erase(open);
    delete open;
    return ERROR_SUCCESS;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (!status)
        return FALSE;
    std::map<std::string, std::string> memory = ReadFields("/proc/meminfo");
    std::map<std::string, std::string> process = ReadFields("/proc/self/status");
    ULONGLONG total = Kilobytes(memory, "MemTotal");
    // Kernels that do not report MemAvailable get an estimate: free memory plus buffers and page
    // cache.
    ULONGLONG available = Field(memory, "MemAvailable").empty()
                              ? Kilobytes(memory, "MemFree") + Kilobytes(memory, "Buffers") + Kilobytes(memory, "Cached")
                              : Kilobytes(memory, "MemAvailable");
    // The numbers are unsigned, so without this cap an estimate above the total would make the
    // subtraction below wrap around.
    available = std::min(available, total);
    // With 16 GiB in total and 4 GiB available this is 12 * 100 / 16 = 75 percent, rounded down. A
    // total of 0 is kept out of the division.
    status->dwMemoryLoad = total ? static_cast<DWORD>((total - available) * 100 / total) : 0;
    status->ullTotalPhys = total;
    status->ullAvailPhys = available;
    status->ullTotalPageFile = total + Kilobytes(memory, "SwapTotal");
    status->ullAvailPageFile = available + Kilobytes(memory, "SwapFree");
    // The user address space of x86-64 (128 TiB); what the process has mapped is in use.
    status->ullTotalVirtual = 1ULL << 47;
    status->ullAvailVirtual = status->ullTotalVirtual - std::min(status->ullTotalVirtual, Kilobytes(process, "VmSize"));
    status->ullAvailExtendedVirtual = 0;
    // A total of 0 means that /proc/meminfo gave no usable MemTotal, which is reported as failure.
    return total ? TRUE : FALSE;
}

// There is no return value to signal failure; the caller's record is then simply left unchanged.
void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    MEMORYSTATUSEX full = {};
    full.dwLength = sizeof full;
    if (!status || !GlobalMemoryStatusEx(&full))
        return;
    status->dwMemoryLoad = full.dwMemoryLoad;
    status->dwTotalPhys = full.ullTotalPhys;
    status->dwAvailPhys = full.ullAvailPhys;
    status->dwTotalPageFile = full.ullTotalPageFile;
    status->dwAvailPageFile = full.ullAvailPageFile;
    status->dwTotalVirtual = full.ullTotalVirtual;
    status->dwAvailVirtual = full.ullAvailVirtual;
}

// The same pseudo-handle as on Windows: a constant, not an object, so it needs no closing.
// GetProcessMemoryInfo accepts no other handle.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD bytes)
{
    if (process != GetCurrentProcess() || !counters || bytes < sizeof(PROCESS_MEMORY_COUNTERS_EX))
        return FALSE;
    std::map<std::string, std::string> status = ReadFields("/proc/self/status");
    *counters = {};
    counters->cb = sizeof(PROCESS_MEMORY_COUNTERS_EX);
    counters->WorkingSetSize = Kilobytes(status, "VmRSS");
    counters->PeakWorkingSetSize = Kilobytes(status, "VmHWM");
    // Anonymous pages in memory plus those swapped out; file-backed pages are left out because
    // they can be read again from their files.
    counters->PrivateUsage = Kilobytes(status, "RssAnon") + Kilobytes(status, "VmSwap");
    counters->PagefileUsage = counters->PrivateUsage;
    counters->PeakPagefileUsage = counters->PrivateUsage;
    return TRUE;
}

// The size has two meanings on return: after an overflow it counts the terminating zero, after
// success it does not. For the host "alpha" that is 6 and 5.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size)
{
    // gethostname is told of one byte less, so the last byte stays zero and strlen finds an end
    // even when the name is cut off.
    char name[256] = {};
    if (!size || gethostname(name, sizeof name - 1) != 0)
        return FALSE;
    std::size_t length = std::strlen(name);
    if (!buffer || *size < length + 1)
    {
        *size = static_cast<DWORD>(length + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name, length + 1);
    *size = static_cast<DWORD>(length);
    return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size)
{
    char name[256] = {};
    if (!size || gethostname(name, sizeof name - 1) != 0)
        return FALSE;
    std::wstring wide = FromUtf8(name);
    // Capacity and returned sizes count wide characters, not bytes, so they are taken after the
    // conversion from UTF-8.
    if (!CopyToBuffer(wide, buffer, *size))
    {
        *size = static_cast<DWORD>(wide.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    *size = static_cast<DWORD>(wide.size());
    return TRUE;
}

int GetLocaleInfoA(LCID, LCTYPE type, LPSTR data, int capacity)
{
    // The no-override flag is masked out, so the language name is answered with or without it;
    // other types fail.
    if ((type & ~LOCALE_NOUSEROVERRIDE) != LOCALE_SLANGUAGE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text = LanguageDescription();
    int needed = static_cast<int>(text.size() + 1);
    // A capacity of 0 asks for the needed size. Here and on success the count includes the
    // terminating zero, which leaves 0 free to mean failure.
    if (capacity == 0)
        return needed;
    if (!data || capacity < needed)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text.c_str(), text.size() + 1);
    return needed;
}

// Accepts the record sizes of this system and of Windows (284 extended, 276 plain).
BOOL GetVersionExW(OSVERSIONINFOW* info)
{
    if (!info)
        return FALSE;
    DWORD size = info->dwOSVersionInfoSize;
    // The two overloads hand over to each other by record size. This one passes on just the
    // extended sizes, which the other handles itself, so the calls cannot go round in circles.
    if (size == sizeof(OSVERSIONINFOEXW) || size == 284)
        return GetVersionExW(reinterpret_cast<OSVERSIONINFOEXW*>(info));
    if (size != sizeof(OSVERSIONINFOW) && size != 276)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    FillVersion(*info);
    return TRUE;
}

BOOL GetVersionExW(OSVERSIONINFOEXW* info)
{
    if (!info)
        return FALSE;
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOEXW) && size != 284)
        return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info));
    OSVERSIONINFOW plain = {};
    FillVersion(plain);
    // Both records start with the same fields, so the plain part is copied as one block. The first
    // DWORD is skipped to keep the size that the caller set.
    std::memcpy(reinterpret_cast<char*>(info) + sizeof(DWORD), reinterpret_cast<const char*>(&plain) + sizeof(DWORD),
                sizeof plain - sizeof(DWORD));
    info->wServicePackMajor = 0;
    info->wServicePackMinor = 0;
    info->wSuiteMask = 0;
    info->wProductType = VER_NT_WORKSTATION;
    info->wReserved = 0;
    return TRUE;
}
