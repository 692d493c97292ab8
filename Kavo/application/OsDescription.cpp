/*
 * Turns a Windows version record into one line of text. GetOsDescription fills the record and
 * hands it to DescribeOsVersion, which picks a branch by platform id. The NT branch joins product
 * name, edition, service pack and build; the name and edition pieces end in a space, so they are
 * simply concatenated. The edition comes from the record when its extended fields were filled,
 * otherwise from the registry.
 */
#include "Kavo/application/OsDescription.h"

#include "Kavo/application/MachineFacts.h"
#include "Kavo/application/StringHelpers.h"

#include <optional>

namespace Kavo
{

namespace
{

// Bits of wSuiteMask; the two product constants below are whole values of wProductType.
const WORD suiteEnterprise = 0x0002;
const WORD suiteDatacenter = 0x0080;
const WORD suitePersonal = 0x0200;
const WORD suiteBlade = 0x0400;
const BYTE productWorkstation = 1;
const BYTE productServer = 3;

bool IsVersion(const OSVERSIONINFOEXW& info, DWORD major, DWORD minor)
{
    return info.dwMajorVersion == major && info.dwMinorVersion == minor;
}

std::string ServicePackText(const OSVERSIONINFOEXW& info) { return WideToUtf8(info.szCSDVersion); }

std::string Windows9xText(const OSVERSIONINFOEXW& info)
{
    if (info.dwMajorVersion != 4)
        return std::string();
    // The letter sits at index 1, behind a leading space, as in " B". Index 0 is checked first, so
    // an empty string gives no letter.
    const wchar_t letter = info.szCSDVersion[0] ? info.szCSDVersion[1] : L'\0';
    switch (info.dwMinorVersion)
    {
    case 0: return std::string("Microsoft Windows 95 ") + (letter == L'C' || letter == L'B' ? "OSR2 " : "");
    case 10: return std::string("Microsoft Windows 98 ") + (letter == L'A' ? "SE " : "");
    case 90: return "Microsoft Windows Millennium Edition";
    default: return std::string();
    }
}

std::string NtProductName(const OSVERSIONINFOEXW& info)
{
    if (IsVersion(info, 5, 2))
        return "Microsoft Windows Server 2003 family. ";
    if (IsVersion(info, 5, 1))
        return "Microsoft Windows XP ";
    if (IsVersion(info, 5, 0))
        return "Microsoft Windows 2000 ";
    if (info.dwMajorVersion <= 4)
        return "Microsoft Windows NT ";
    return std::string();
}

std::string ServerEdition(const OSVERSIONINFOEXW& info)
{
    const WORD suite = info.wSuiteMask;
    if (IsVersion(info, 5, 2))
    {
        // Datacenter is tested before Enterprise because a mask may carry both bits: 0x0082 gives
        // Datacenter Edition.
        if (suite & suiteDatacenter)
            return "Datacenter Edition ";
        if (suite & suiteEnterprise)
            return "Enterprise Edition ";
        return suite == suiteBlade ? "Web Edition " : "Standard Edition ";
    }
    if (IsVersion(info, 5, 0))
    {
        if (suite & suiteDatacenter)
            return "Datacenter Server ";
        return suite & suiteEnterprise ? "Advanced Server " : "Server ";
    }
    return suite & suiteEnterprise ? "Server 4.0, Enterprise Edition " : "Server 4.0 ";
}

std::string EditionFromRecord(const OSVERSIONINFOEXW& info)
{
    if (info.wProductType == productWorkstation)
    {
        if (info.dwMajorVersion == 4)
            return "Workstation 4.0 ";
        return info.wSuiteMask & suitePersonal ? "Home Edition " : "Professional ";
    }
    if (info.wProductType == productServer)
        return ServerEdition(info);
    return std::string();
}

// The edition from the registry's product options, for systems without the extended record.
std::optional<std::string> EditionFromRegistry(const OSVERSIONINFOEXW& info)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return std::nullopt;
    // One element more than the 80 bytes offered to the query (80 / 2 + 1 = 41), all zeroed, so a
    // value stored without a terminator still ends in one.
    WCHAR productType[80 / sizeof(WCHAR) + 1] = {};
    DWORD bytes = 80;
    const LONG result =
        RegQueryValueExW(key, L"ProductType", nullptr, nullptr, reinterpret_cast<BYTE*>(productType), &bytes);
    // Closed before the result is checked, so both ways out release the key.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring type = productType;
    std::string edition;
    if (type == L"WINNT")
        edition = "Workstation ";
    else if (type == L"LANMANNT")
        edition = "Server ";
    else if (type == L"SERVERNT")
        edition = "Advanced Server ";
    return edition + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + " ";
}

// The hotfix counts as installed when its key can be opened; no value is read.
bool HasHotfixQ246009()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string ServicePackAndBuild(const OSVERSIONINFOEXW& info)
{
    // Only the low 16 bits are kept: build 2195 is shown as 0x00000893.
    const std::string build = ToHexString(info.dwBuildNumber & 0xFFFF);
    // Service Pack 6a reports itself as "Service Pack 6", so the hotfix key tells them apart. The
    // registry is asked last, only when version and text already match.
    if (info.dwMajorVersion == 4 && ServicePackText(info) == "Service Pack 6" && HasHotfixQ246009())
        return "Service Pack 6a (Build " + build + ")\n";
    return ServicePackText(info) + " (Build " + build + ")";
}

std::string WindowsNtText(const OSVERSIONINFOEXW& info, bool extended)
{
    std::string text = NtProductName(info);
    if (extended)
        text += EditionFromRecord(info);
    else
    {
        const std::optional<std::string> edition = EditionFromRegistry(info);
        // A failed registry read replaces the whole line, product name included.
        if (!edition)
            return "Unknown";
        text += *edition;
    }
    return text + ServicePackAndBuild(info);
}

} // namespace

std::string DescribeOsVersion(const OSVERSIONINFOEXW& info, bool extended)
{
    switch (info.dwPlatformId)
    {
    case 0: return "Microsoft Win32s";
    case 1: return Windows9xText(info);
    case VER_PLATFORM_WIN32_NT: return WindowsNtText(info, extended);
    default: return std::string();
    }
}

std::string GetOsDescription()
{
    OSVERSIONINFOEXW info = {};
    // The size field tells the system which structure it gets, so it must be set before the call.
    // Systems older than NT 4 Service Pack 6 refuse the extended size.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (GetVersionExW(&info))
        return DescribeOsVersion(info, true);
    // OSVERSIONINFOW is the leading part of the extended structure, so the same zeroed record
    // serves the retry. Product type and suite mask stay zero, hence extended is false.
    info = OSVERSIONINFOEXW();
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return DescribeOsVersion(info, false);
    return "Unknown";
}

} // namespace Kavo
