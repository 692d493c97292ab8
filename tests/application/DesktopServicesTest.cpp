/*
 * Checks the services that reach the player's desktop: shell folders, copying resources out,
 * wallpaper, screen saver and clipboard. The fixture points the home folder at a temporary one and
 * puts resources beside the test program, because resource paths are relative to that folder.
 * Copies are then checked as files in the home, while wallpaper and screen saver calls are read
 * back from a list of recorded requests. SetUp clears that list and switches to the fake
 * clipboard, and TearDown switches back.
 */
#include "Kavo/application/DesktopServices.h"
#include "Kavo/application/ExecutableFolder.h"
#include "Kavo/application/StringHelpers.h"

#include "platform/win32/Win32Testing.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace Kavo;
namespace fs = boost::filesystem;

namespace
{

// A home with its own Documents, Music and Pictures folders, and a folder of resources inside the
// game's folder (the test program's folder).
class Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables must be set before a test asks for a folder, or the lookup would use the
        // settings of whoever runs the tests.
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
        home.WriteFile(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n"
                                                 "XDG_PICTURES_DIR=\"$HOME/Pics\"\n");
        for (const char* folder : {"Docs", "Tunes", "Pics"})
            fs::create_directories(home.Path() / folder);
        // Each percent sign becomes a random hex digit, so test runs that share the program's
        // folder do not meet in one resource folder.
        resources = fs::path(GetExecutableFolder()) / fs::unique_path("desktop-test-%%%%-%%%%");
        WriteResource("Wallpapers/Sea.jpg", "sea picture");
        WriteResource("Stars.scr", "saver");
        WriteResource("Stars.exe", "program");
        Win32Testing::ClearDesktopRequests();
        Win32Testing::UseFakeClipboard(true);
    }

    void TearDown() override
    {
        Win32Testing::UseFakeClipboard(false);
        // The resources lie outside the temporary home, so they need their own removal.
        fs::remove_all(resources);
    }

    void WriteResource(const std::string& name, const std::string& bytes)
    {
        // Names may contain subfolders, such as "Wallpapers/Sea.jpg", and opening a stream does
        // not create them.
        fs::create_directories((resources / name).parent_path());
        fs::ofstream(resources / name, std::ios::binary) << bytes;
    }

    // The path of a resource relative to the game's folder.
    std::wstring Relative(const std::string& name) const
    {
        // The last part of the resource folder's path plus the name gives, for example,
        // "desktop-test-…/Stars.scr", with forward slashes.
        return (resources.filename() / name).generic_wstring();
    }

    KavoTest::TempFolder home = KavoTest::TempFolder::Unique();
    fs::path resources;
};

} // namespace

TEST_F(Desktop, ShellFoldersComeFromTheUsersFolderSettings)
{
    EXPECT_EQ(GetMusicFolderPath(), (home.Path() / "Tunes").wstring());
    EXPECT_EQ(GetPicturesFolderPath(), (home.Path() / "Pics").wstring());
    EXPECT_EQ(GetSpecialFolderPath(5), (home.Path() / "Docs").wstring());
    // An id without a folder gives an empty path.
    EXPECT_EQ(GetSpecialFolderPath(0x7F), L"");
}

TEST_F(Desktop, ResourceIsCopiedUnderItsFileNameWithoutOverwritingThePlayersFiles)
{
    home.WriteFile("Pics/Sea.jpg", "the player's own picture");
    // The name is taken by the player's file, so the first copy becomes "Sea (2).jpg". The second
    // finds that taken too and becomes "Sea (3).jpg".
    SaveResourceToPicturesFolder(Relative("Wallpapers/Sea.jpg"));
    SaveResourceToPicturesFolder(Relative("Wallpapers/Sea.jpg"));

    EXPECT_EQ(home.ReadFile("Pics/Sea.jpg"), "the player's own picture");
    EXPECT_EQ(home.ReadFile("Pics/Sea (2).jpg"), "sea picture");
    EXPECT_EQ(home.ReadFile("Pics/Sea (3).jpg"), "sea picture");

    SaveResourceToMusicFolder(Relative("Stars.scr"));
    SaveResourceToDocumentsFolder(Relative("Stars.scr"));
    EXPECT_EQ(home.ReadFile("Tunes/Stars.scr"), "saver");
    EXPECT_EQ(home.ReadFile("Docs/Stars.scr"), "saver");
}

TEST_F(Desktop, PathsThatLeaveTheGamesFolderAreRefused)
{
    home.WriteFile("secret.txt", "not a resource");
    // The paths leave the folder in different ways: absolute, upwards at once, and upwards through
    // a valid subfolder. The empty path and "." name no file at all.
    for (const std::wstring& path : {(home.Path() / "secret.txt").wstring(), std::wstring(L"../secret.txt"),
                                     Relative("../../secret.txt"), std::wstring(L""), std::wstring(L".")})
    {
        // A new log for each path ties the count to it: one warning from the copy and one from the
        // wallpaper call.
        KavoTest::LogCapture log;
        SaveResourceToPicturesFolder(path);
        SetDesktopWallpaper(path);
        EXPECT_EQ(log.WarningCount(), 2u) << WideToUtf8(path);
    }
    EXPECT_TRUE(fs::is_empty(home.Path() / "Pics"));
    EXPECT_TRUE(Win32Testing::GetDesktopRequests().empty());
}

// Of five calls two are recorded, in call order and with the full path in place of the relative
// one. The wrong extension and the two missing files leave no request.
TEST_F(Desktop, WallpaperAndScreenSaverAreRecordedRequestsForFilesOfTheGame)
{
    SetDesktopWallpaper(Relative("Wallpapers/Sea.jpg"));
    SetDesktopScreenSaver(Relative("Stars.scr"));
    SetDesktopScreenSaver(Relative("Stars.exe"));     // not a screen saver
    SetDesktopScreenSaver(Relative("Missing.scr"));   // no such file
    SetDesktopWallpaper(Relative("Missing.jpg"));

    const auto requests = Win32Testing::GetDesktopRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, "wallpaper");
    EXPECT_EQ(fs::path(requests[0].path), resources / "Wallpapers/Sea.jpg");
    EXPECT_EQ(requests[1].kind, "screensaver");
    EXPECT_EQ(fs::path(requests[1].path), resources / "Stars.scr");
}

TEST_F(Desktop, ClipboardTextRoundTripsAndAnEmptyClipboardReadsEmpty)
{
    EXPECT_EQ(GetClipboardText(), L"");
    // Characters outside ASCII and a line end must come back unchanged.
    const std::wstring text = L"Grüße, 世界\nzweite Zeile";
    SetClipboardText(text);
    EXPECT_EQ(GetClipboardText(), text);
    // Setting an empty text replaces the earlier one, so the old text must not be read again.
    SetClipboardText(L"");
    EXPECT_EQ(GetClipboardText(), L"");
}
