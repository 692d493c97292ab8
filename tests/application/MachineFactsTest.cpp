/*
 * Checks the text that describes a Windows version, first for hand-made version records and then
 * for the machine that runs the tests. Version() fills a record field by field, and the table
 * pairs it with the exact text expected. A machine's own facts vary, so there it is mostly the
 * shape of the text that is matched.
 */
#include "Kavo/application/MachineFacts.h"
#include "Kavo/application/OsDescription.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <regex>

using namespace Kavo;

namespace
{

OSVERSIONINFOEXW Version(DWORD platform, DWORD major, DWORD minor, DWORD build, const wchar_t* servicePack,
                         BYTE productType = 1, WORD suite = 0)
{
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    // Copies at most 127 characters, so the last of the 128 stays zero from the initialisation and
    // the text is terminated.
    std::wcsncpy(info.szCSDVersion, servicePack, 127);
    info.wProductType = productType;
    info.wSuiteMask = suite;
    return info;
}

} // namespace

TEST(MachineFacts, OsTextNamesProductEditionServicePackAndHexBuild)
{
    // Builds print as eight hex digits, 2600 as 0x00000A28, and 0x10007601 keeps just its low 16
    // bits. An empty service pack still leaves its space, hence the two spaces before the bracket.
    // Versions 6.1 and 10.0 get no product name, so their text starts with the edition. Suite 0x82
    // has two bits set and reads as Datacenter.
    struct Case
    {
        OSVERSIONINFOEXW info;
        const char* text;
    } cases[] = {
        {Version(2, 5, 1, 2600, L"Service Pack 2"), "Microsoft Windows XP Professional Service Pack 2 (Build 0x00000A28)"},
        {Version(2, 5, 1, 2600, L"", 1, 0x200), "Microsoft Windows XP Home Edition  (Build 0x00000A28)"},
        {Version(2, 5, 2, 3790, L"", 3, 0x400), "Microsoft Windows Server 2003 family. Web Edition  (Build 0x00000ECE)"},
        {Version(2, 5, 0, 2195, L"SP4", 3, 0x82), "Microsoft Windows 2000 Datacenter Server SP4 (Build 0x00000893)"},
        {Version(2, 4, 0, 1381, L"Service Pack 5", 1), "Microsoft Windows NT Workstation 4.0 Service Pack 5 (Build 0x00000565)"},
        {Version(2, 6, 1, 0x10007601, L"Service Pack 1", 1), "Professional Service Pack 1 (Build 0x00007601)"},
        {Version(2, 10, 0, 19045, L"", 3), "Server 4.0  (Build 0x00004A65)"},
        {Version(1, 4, 0, 950, L" C"), "Microsoft Windows 95 OSR2 "},
        {Version(1, 4, 10, 2222, L" A"), "Microsoft Windows 98 SE "},
        {Version(1, 4, 90, 3000, L""), "Microsoft Windows Millennium Edition"},
        {Version(1, 5, 0, 0, L""), ""},
        {Version(0, 3, 1, 0, L""), "Microsoft Win32s"},
        {Version(7, 1, 0, 0, L""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeOsVersion(c.info, true), c.text) << c.text;
}

TEST(MachineFacts, ThisMachineIsDescribedInEveryField)
{
    const MachineFacts facts = MachineFacts::Read();
    EXPECT_FALSE(facts.computerName.empty());
    // rfind from position 0 can match nowhere but at the start, which makes this a starts-with
    // check.
    EXPECT_EQ(facts.operatingSystem.rfind("Professional ", 0), 0u) << facts.operatingSystem;
    EXPECT_TRUE(std::regex_search(facts.operatingSystem, std::regex(R"( \(Build 0x[0-9A-F]{8}\)$)")))
        << facts.operatingSystem;
    EXPECT_FALSE(facts.language.empty());
    EXPECT_TRUE(std::regex_search(facts.processor, std::regex(R"(, ~[0-9]+ Mhz$)"))) << facts.processor;
    EXPECT_EQ(facts.video, "Unknown");
    EXPECT_TRUE(std::regex_match(facts.memoryStatus,
                                 std::regex(R"(physical [0-9]+\.[0-9] mb \(available [0-9]+\.[0-9] mb\), )"
                                            R"(virtual [0-9]+\.[0-9] mb \(available [0-9]+\.[0-9] mb\))")))
        << facts.memoryStatus;
}
