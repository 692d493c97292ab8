/*
 * Checks Win32 calls as they behave on a Linux system: special folders, named mutexes, machine
 * facts, registry values, clipboard, desktop settings, file copies and opening a target. Tests
 * that touch the user's folders run in a fixture that points the environment at a temporary home
 * and restores it afterwards. Others swap in a fake clipboard, a game folder or an open handler
 * through Win32Testing. Those settings outlast a single test, so each such test resets them as its
 * last step.
 */
#include "platform/win32/Win32Internal.h"
#include "platform/win32/Win32Testing.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace fs = boost::filesystem;

namespace
{

// Paths are built as narrow strings by Boost and the standard library, while the calls under test
// take wide ones.
std::wstring Wide(const std::string& text) { return Win32::Detail::FromUtf8(text); }
std::string Narrow(const std::wstring& text) { return Win32::Detail::ToUtf8(text.c_str()); }

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before a test reads or copies it.
    std::ofstream(path.string(), std::ios::binary) << text;
}

std::string ReadText(const fs::path& path)
{
    std::string text;
    Win32::Detail::ReadWholeFile(path.string(), text, 1 << 20);
    return text;
}

// A temporary home with its own XDG folders; the environment is restored afterwards.
class TemporaryHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each % becomes a random hexadecimal digit, so test programs running at the same time get
        // homes of their own.
        home = fs::temp_directory_path() / fs::unique_path("kavo-home-%%%%%%%%");
        fs::create_directories(home);
        for (const char* name : Variables)
        {
            const char* value = std::getenv(name);
            // The optional keeps an unset variable apart from one set to an empty string, so
            // TearDown can bring back either state. The value is copied because unsetenv may
            // invalidate the pointer from getenv.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        // This must come after the loop, which would otherwise save the temporary folder as the
        // user's home and then unset it.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    }

    void TearDown() override
    {
        // The conditional is used for its side effect: variables that had a value get it back, and
        // the others are removed again.
        for (const auto& variable : saved)
            variable.second ? setenv(variable.first, variable.second->c_str(), 1) : unsetenv(variable.first);
        fs::remove_all(home);
    }

    std::string Folder(int csidl)
    {
        // The text "<failed>" can't be mistaken for a folder, since the folders compared in the
        // tests are absolute paths.
        wchar_t path[MAX_PATH];
        return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? Narrow(path) : "<failed>";
    }

    // A variable that a test sets must be listed here, or its value leaks into the tests that run
    // later.
    static constexpr const char* Variables[] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                                                "XDG_DATA_DIRS", "XDG_RUNTIME_DIR"};
    fs::path home;
    // The names point at the string literals in Variables, so they stay valid for as long as the
    // program runs.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

} // namespace

TEST_F(TemporaryHome, SpecialFoldersFollowTheXdgFolders)
{
    WriteText(home / ".config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
              "XDG_PICTURES_DIR=\"/srv/pictures/\"\n");
    std::string h = home.string();
    // Neither XDG_DATA_HOME nor XDG_STATE_HOME is set yet, so the defaults under the home apply.
    EXPECT_EQ(h + "/.local/share", Folder(CSIDL_APPDATA));
    EXPECT_EQ(h + "/.local/state", Folder(CSIDL_LOCAL_APPDATA));
    // With XDG_DATA_DIRS unset the standard's default list is used, and its first entry is
    // expected.
    EXPECT_EQ("/usr/local/share", Folder(CSIDL_COMMON_APPDATA));
    EXPECT_EQ(h + "/Dokumente", Folder(CSIDL_PERSONAL));
    EXPECT_EQ(h + "/Music", Folder(CSIDL_MYMUSIC)) << "missing entries fall back to the usual name";
    // The entry ends in a slash, which is dropped so that callers can append a separator of their
    // own.
    EXPECT_EQ("/srv/pictures", Folder(CSIDL_MYPICTURES));
    EXPECT_EQ("<failed>", Folder(0x10)) << "folders this system lacks";

    // The folder was asked for above with the variable unset; the new answer shows that the
    // environment is read at each call and not remembered.
    setenv("XDG_DATA_HOME", (h + "/data").c_str(), 1);
    // The XDG standard accepts absolute paths only, so a relative value counts as unset.
    setenv("XDG_STATE_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(h + "/data", Folder(CSIDL_APPDATA));
    EXPECT_EQ(h + "/.local/state", Folder(CSIDL_LOCAL_APPDATA));

    // The plain query a few lines up must not have made the folder; it appears only once the
    // create flag is passed.
    EXPECT_FALSE(fs::exists(h + "/data"));
    EXPECT_EQ(h + "/data", Folder(CSIDL_APPDATA | CSIDL_FLAG_CREATE));
    EXPECT_TRUE(fs::is_directory(h + "/data"));
}

TEST(UserDirs, EntriesAreReadAsXdgUserDirsWritesThem)
{
    // Pairs of a file's text and the folder expected for "MUSIC" with the home /home/p. An empty
    // result means no usable entry: a path that is neither absolute nor under $HOME, a missing end
    // quote, or a comment. Escaped quotes lose their backslash, and of two entries the later wins.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"", "/home/p/Musik"},
        {"  XDG_MUSIC_DIR=\"/mnt/music\"", "/mnt/music"},
        {"XDG_MUSIC_DIR=\"$HOME/My \\\"Songs\\\"\"", "/home/p/My \"Songs\""},
        {"XDG_MUSIC_DIR=\"$HOME/\"", "/home/p"},
        {"XDG_MUSIC_DIR=\"Musik\"", ""},
        {"XDG_MUSIC_DIR=\"$HOME/unterminated", ""},
        {"# XDG_MUSIC_DIR=\"$HOME/commented\"", ""},
        {"XDG_MUSIC_DIR=\"$HOME/a\"\nXDG_MUSIC_DIR=\"$HOME/b\"", "/home/p/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Win32::Detail::UserDirFromText(c.first, "MUSIC", "/home/p")) << c.first;
}

TEST_F(TemporaryHome, NamedMutexIsHeldOnceUntilClosed)
{
    HANDLE first = CreateMutexW(nullptr, TRUE, L"Tolvane/Velmora");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());

    // Creating a mutex that exists still succeeds and returns a handle. The last error is then the
    // only sign that somebody else has it, and it must be read before another call changes it.
    HANDLE second = CreateMutexW(nullptr, TRUE, L"Tolvane/Velmora");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_FALSE(ReleaseMutex(second)) << "the second handle never owned it";

    // This is what the first name becomes when its slash is swapped for an underscore, as a scheme
    // that turns names into file names might do. The two must stay separate.
    HANDLE other = CreateMutexW(nullptr, TRUE, L"Tolvane_Velmora");
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError()) << "names that differ never share a lock";

    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(CloseHandle(first));
    // The name is free only now that both of its handles are closed; the handle still open belongs
    // to the other name.
    HANDLE again = CreateMutexW(nullptr, TRUE, L"Tolvane/Velmora");
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    CloseHandle(again);
    CloseHandle(other);
}

TEST(MachineFacts, ProcessAndMachineAreDescribed)
{
    char name[256];
    DWORD size = sizeof name;
    // The size goes in as the room in the buffer and comes out as the length without the
    // terminator.
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_GT(size, 0u);
    EXPECT_EQ(size, std::strlen(name));
    DWORD tooSmall = 1;
    EXPECT_FALSE(GetComputerNameA(name, &tooSmall));
    // On failure the size comes back as the room needed, which includes the terminator and is
    // therefore one more than the length above.
    EXPECT_EQ(size + 1, tooSmall);

    MEMORYSTATUS memory = {};
    GlobalMemoryStatus(&memory);
    EXPECT_GT(memory.dwTotalPhys, 0u);
    EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
    // The page file total takes in physical memory as well, so it can't be the smaller one.
    EXPECT_GE(memory.dwTotalPageFile, memory.dwTotalPhys);
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
    EXPECT_GT(counters.PrivateUsage, 0u);

    char language[256];
    // The returned count includes the terminator: 1 would be an empty name, and 0 a failure.
    EXPECT_GT(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE | LOCALE_SLANGUAGE, language, 256), 1);

    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExW(&version));
    EXPECT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), version.dwPlatformId);
    EXPECT_GT(version.dwMajorVersion, 5u) << "no Windows product name is made up";
    EXPECT_EQ(VER_NT_WORKSTATION, version.wProductType);
    EXPECT_NE(std::wstring::npos, std::wstring(version.szCSDVersion).find(L"Linux"));
    // The caller states which structure it passes by its size; 3 bytes match no version structure,
    // so the call must refuse to fill it.
    version.dwOSVersionInfoSize = 3;
    EXPECT_FALSE(GetVersionExW(&version));

    wchar_t path[1000];
    DWORD length = GetModuleFileNameW(nullptr, path, 1000);
    // This ties the test to the name of its own program: renaming the test target breaks it.
    EXPECT_NE(std::wstring::npos, std::wstring(path, length).find(L"test_platform_win32"));
    // A path that doesn't fit returns the full buffer size, 5, of which 4 are characters and one
    // the terminator.
    EXPECT_EQ(5u, GetModuleFileNameW(nullptr, path, 5));
    EXPECT_EQ(4u, std::wcslen(path)) << "a cut path is still terminated";
}

TEST(MachineFacts, ProcessorKeyHoldsTheLogHeaderValues)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                           0, KEY_READ, &key));
    for (const wchar_t* value : {L"VendorIdentifier", L"Identifier"})
    {
        wchar_t text[256];
        // Registry sizes are in bytes, not characters, and the call replaces this one with the
        // size of the value.
        DWORD bytes = sizeof text, type = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        EXPECT_GT(std::wcslen(text), 0u) << Narrow(value);
        // Two bytes can't hold the text, so the call must report the size needed in place of the
        // 2, the same number the successful query gave.
        DWORD small = 2;
        EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &small));
        EXPECT_EQ(bytes, small) << "the size needed";
    }
    DWORD megahertz = 0, bytes = sizeof megahertz, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"~Mhz", nullptr, &type, reinterpret_cast<BYTE*>(&megahertz), &bytes));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                            KEY_READ, &key));
}

TEST(Clipboard, TextGoesThroughGlobalMemoryUnchanged)
{
    // The fake keeps the test independent of a running desktop and leaves the user's own clipboard
    // alone.
    Win32Testing::UseFakeClipboard(true);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(nullptr, GetClipboardData(CF_UNICODETEXT)) << "an empty clipboard has no text";

    // One character lies outside ASCII and one beyond U+FFFF, so a conversion that narrows or
    // splits characters would show.
    const std::wstring text = L"print(\"\u00E9\U0001F600\")";
    // The extra element is the terminator; wcscpy writes it, and the reader relies on it to find
    // the end of the text.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (text.size() + 1) * sizeof(wchar_t));
    std::wcscpy(static_cast<wchar_t*>(GlobalLock(memory)), text.c_str());
    GlobalUnlock(memory);
    ASSERT_TRUE(EmptyClipboard());
    // Once this succeeds the memory belongs to the clipboard, so the test must not free it.
    ASSERT_NE(nullptr, SetClipboardData(CF_UNICODETEXT, memory));
    ASSERT_TRUE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE read = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(nullptr, read);
    // The comparison is by content and has to happen before the unlock, while the pointer is
    // valid.
    EXPECT_EQ(text, static_cast<const wchar_t*>(GlobalLock(read)));
    GlobalUnlock(read);
    EXPECT_FALSE(OpenClipboard(nullptr)) << "opened twice";
    CloseClipboard();
    EXPECT_EQ(nullptr, GetClipboardData(CF_UNICODETEXT)) << "closed";
    Win32Testing::UseFakeClipboard(false);
}

TEST_F(TemporaryHome, DesktopRequestsAreRecordedOnlyForFilesOfTheGame)
{
    fs::path game = home / "game";
    WriteText(game / "Wallpapers/Sea.jpg", "jpg");
    WriteText(game / "Saver.scr", "scr");
    WriteText(home / "elsewhere.jpg", "jpg");
    Win32Testing::SetDesktopFilesFolder(Wide(game.string()));
    Win32Testing::ClearDesktopRequests();

    std::wstring sea = Wide((game / "Wallpapers/Sea.jpg").string());
    // The text of this path begins with the game folder, but its two steps up lead to
    // home/elsewhere.jpg. That file exists, so the refusal can only come from where it lies.
    std::wstring escape = Wide((game / "Wallpapers/../../elsewhere.jpg").string());
    EXPECT_TRUE(SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(sea.c_str()), SPIF_UPDATEINIFILE));
    EXPECT_FALSE(SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(escape.c_str()), SPIF_UPDATEINIFILE));

    std::wstring saver = Wide((game / "Saver.scr").string());
    wchar_t shortPath[MAX_PATH];
    // Asked without a buffer, the call returns the room needed with the terminator; with a buffer
    // it returns the length without it. A missing file gives 0.
    ASSERT_EQ(saver.size() + 1, GetShortPathNameW(saver.c_str(), nullptr, 0));
    ASSERT_EQ(saver.size(), GetShortPathNameW(saver.c_str(), shortPath, MAX_PATH));
    EXPECT_EQ(0u, GetShortPathNameW(Wide((game / "Missing.scr").string()).c_str(), nullptr, 0));

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr));
    // The registry takes a size in bytes, and a string value's size includes its terminator.
    auto setSaver = [&](const std::wstring& path) {
        return RegSetValueExW(key, L"SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                              static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    };
    EXPECT_EQ(ERROR_SUCCESS, setSaver(shortPath));
    EXPECT_EQ(ERROR_ACCESS_DENIED, setSaver(Wide((home / "elsewhere.jpg").string())));
    RegCloseKey(key);

    std::vector<Win32Testing::DesktopRequest> requests = Win32Testing::GetDesktopRequests();
    // Four settings were tried; the two refused ones must leave no record, and the others appear
    // in the order they were made.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("wallpaper", requests[0].kind);
    EXPECT_EQ(sea, requests[0].path);
    EXPECT_EQ("screensaver", requests[1].kind);
    EXPECT_EQ(saver, requests[1].path);
    Win32Testing::SetDesktopFilesFolder(L"");
}

TEST_F(TemporaryHome, CopiedFilesReplaceTheTargetWhole)
{
    WriteText(home / "a.txt", "first");
    WriteText(home / "b.txt", "second");
    std::wstring a = Wide((home / "a.txt").string()), b = Wide((home / "b.txt").string());
    std::wstring target = Wide((home / "Music/a.txt").string());
    fs::create_directories(home / "Music");

    EXPECT_TRUE(CopyFileW(a.c_str(), target.c_str(), FALSE));
    EXPECT_EQ("first", ReadText(home / "Music/a.txt"));
    EXPECT_TRUE(CopyFileW(b.c_str(), target.c_str(), FALSE));
    EXPECT_EQ("second", ReadText(home / "Music/a.txt"));
    // The last argument asks the call to fail when the target exists, and it does by now.
    EXPECT_FALSE(CopyFileW(a.c_str(), target.c_str(), TRUE));
    EXPECT_FALSE(CopyFileW(Wide((home / "missing").string()).c_str(), target.c_str(), FALSE));
    // The copy must not create a missing target folder by itself.
    EXPECT_FALSE(CopyFileW(a.c_str(), Wide((home / "NoFolder/a.txt").string()).c_str(), FALSE));
    // Counting the entries of the folder would also reveal a half-written or temporary file beside
    // the target.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(home / "Music"), fs::directory_iterator()))
        << "failed copies leave nothing behind";
}

TEST(Shell, OnlyOpenOfAPlainTargetIsStarted)
{
    std::vector<std::wstring> opened;
    // The handler takes the place of starting a program, and its result tells the call whether
    // opening worked. It holds a reference to the local list, so it must be removed before the
    // test returns.
    Win32Testing::SetShellOpenHandler([&](const std::wstring& target) {
        opened.push_back(target);
        return true;
    });
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    // The space, semicolon and $( ) would mean something to a shell. The target must reach the
    // handler as one unchanged string.
    info.lpFile = L"http://example.com/a b;$(x)";
    info.nShow = 4;
    EXPECT_TRUE(ShellExecuteExW(&info));
    // By the Win32 convention, values up to 32 in this field are error codes.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(info.hInstApp), 32u);
    info.lpFile = L"--help";
    EXPECT_FALSE(ShellExecuteExW(&info)) << "an option for xdg-open";
    info.lpFile = L"http://example.com";
    info.lpVerb = L"print";
    EXPECT_FALSE(ShellExecuteExW(&info));
    // The list holds the first target alone, so the two refused calls never got as far as the
    // handler.
    EXPECT_EQ(std::vector<std::wstring>{L"http://example.com/a b;$(x)"}, opened);
    Win32Testing::SetShellOpenHandler(nullptr);
}

TEST(Process, CommandLineAndCounter)
{
    char program[] = "game", a[] = "a", empty[] = "", b[] = "b";
    char* arguments[] = {program, a, empty, b};
    // The program's name is left out and the rest is joined by single spaces, so the empty
    // argument shows as two spaces in a row.
    EXPECT_EQ("a  b", CommandLineFromArguments(4, arguments));
    EXPECT_EQ("", CommandLineFromArguments(1, arguments));

    LARGE_INTEGER frequency, before, after;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // The outer clock starts before the first counter reading and stops after the second, so the
    // span it measures encloses the counter's.
    const auto outerStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    const double outer = std::chrono::duration<double>(std::chrono::steady_clock::now() - outerStart).count();
    double seconds = double(after.QuadPart - before.QuadPart) / double(frequency.QuadPart);
    // At least the sleep, and no more than the time that passed around it however long a loaded
    // machine held the thread back.
    EXPECT_GE(seconds, 0.019);
    // The small allowance covers rounding between the two clocks' units.
    EXPECT_LE(seconds, outer + 1e-6);
}
