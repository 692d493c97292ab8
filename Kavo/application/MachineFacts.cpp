/*
 * Gathers descriptions of the machine as text, asking Windows through the registry and system
 * calls. Read fills one field after another from the free functions, which can also be called
 * alone and share no state. A failed query gives an empty string, a zero or a fixed phrase in
 * place of an error, so one missing fact does not stop the rest.
 */
#include "Kavo/application/MachineFacts.h"

#include "Kavo/application/OsDescription.h"
#include "Kavo/application/StringHelpers.h"

#include "platform/win32/Windows.h"

#include <cstdio>
#include <vector>

namespace Kavo
{

namespace
{

// A text value of an open registry key, however long; empty when it cannot be read.
std::string ReadRegistryText(HKEY key, const wchar_t* name)
{
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0)
        return std::string();
    // The first query gave only the size in bytes. Registry text may be stored without its
    // terminator, so one zeroed element is added: 24 bytes make 13 elements, the last still zero.
    std::vector<WCHAR> text(bytes / sizeof(WCHAR) + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS)
        return std::string();
    return WideToUtf8(text.data());
}

DWORD ReadRegistryNumber(HKEY key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD bytes = sizeof value;
    // A value longer than four bytes fails here too, and so reads as 0.
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS)
        return 0;
    return value;
}

float Megabytes(SIZE_T bytes) { return static_cast<float>(bytes) * (1.0f / 1048576.0f); }

} // namespace

MachineFacts MachineFacts::Read()
{
    MachineFacts facts;
    facts.computerName = GetComputerNameText();
    facts.operatingSystem = GetOsDescription();
    facts.language = GetLanguageDescription();
    facts.processor = GetProcessorDescription();
    facts.video = GetVideoDescription();
    facts.memoryStatus = GetMemoryStatusText();
    return facts;
}

std::string GetVideoDescription()
{
    return "Unknown";
}

std::string GetMemoryStatusText()
{
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    // The counts are taken whole: machines today have more than the 4 GB a 32-bit count can hold.
    char text[256];
    std::snprintf(text, sizeof text, "physical %.1f mb (available %.1f mb), virtual %.1f mb (available %.1f mb)",
                  Megabytes(status.dwTotalPhys), Megabytes(status.dwAvailPhys), Megabytes(status.dwTotalPageFile),
                  Megabytes(status.dwAvailPageFile));
    return text;
}

std::string GetProcessorDescription()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return "Error retrieving processor info";
    // Only a key that cannot be opened gives the error phrase; a missing value leaves its place
    // empty, or 0 for the speed.
    const std::string vendor = ReadRegistryText(key, L"VendorIdentifier");
    const std::string identifier = ReadRegistryText(key, L"Identifier");
    const DWORD megahertz = ReadRegistryNumber(key, L"~Mhz");
    RegCloseKey(key);
    return vendor + ", " + identifier + ", ~" + std::to_string(megahertz) + " Mhz";
}

std::string GetLanguageDescription()
{
    char text[256] = {};
    // Asks for the system's locale and skips the user's own overrides; 0 means failure.
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE | LOCALE_SLANGUAGE, text, sizeof text) == 0)
        return std::string();
    return text;
}

std::string GetComputerNameText()
{
    char name[256] = {};
    // Holds the buffer's capacity going in, terminator included.
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        return std::string();
    return name;
}

} // namespace Kavo
