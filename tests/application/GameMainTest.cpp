#include "tests/application/ApplicationTestSupport.h"

#include "Kavo/application/DataFolderLock.h"
#include "Kavo/application/GameMain.h"
#include "Kavo/application/UserDataFolder.h"

#include "Kavo/application/ScriptManager.h"

#include "platform/d3d9/D3D9Testing.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace
{

using namespace Kavo;
namespace fs = boost::filesystem;

// A game that stops the application as soon as it starts, so the run loop ends after one frame.
std::unique_ptr<IGame> StoppingGame(int& made)
{
    ++made;
    auto game = std::make_unique<KavoTest::RecordingGame>();
    game->onInit = [] { GetApplication()->Stop(); };
    return game;
}

struct ExitCase
{
    const char* name;
    const char* otherGamesFolder; // the data folder of a game that runs meanwhile: "" none, "ours", "another"
    bool deviceFails;
    int exitCode;
    int gamesMade;
    const char* standardError;
};

// A game that runs meanwhile holds the lock of its data folder: only a game on the same folder,
// whatever its environment, keeps this one from starting.
TEST(GameMain, ExitCodesTellARunAFailedStartAndASecondInstanceApart)
{
    const ExitCase cases[] = {
        {"a normal run", "", false, ExitCode::Success, 1, ""},
        {"no render device", "", true, ExitCode::StartupFailed, 1, "could not start"},
        {"a second instance", "ours", false, ExitCode::AlreadyRunning, 0, "Another instance"},
        {"a game on another data folder", "another", false, ExitCode::Success, 1, ""},
    };
    for (const ExitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KavoTest::StartupLayout layout;
        KavoTest::LogCapture log;
        const fs::path ourFolder = ChooseUserDataFolder(ProductPath);
        const KavoTest::TempFolder anotherFolder = KavoTest::TempFolder::Unique();
        std::optional<DataFolderLock> other;
        if (std::string(c.otherGamesFolder) == "ours")
            other.emplace(ourFolder);
        else if (std::string(c.otherGamesFolder) == "another")
            other.emplace(anotherFolder.Path());
        if (c.deviceFails)
            KavoD3D9::Testing::FailDeviceCreation(D3DERR_NOTAVAILABLE);
        int made = 0;
        char program[] = "game";
        char* arguments[] = {program, nullptr};

        testing::internal::CaptureStderr();
        const int exitCode = GameMain(1, arguments, [&made] { return StoppingGame(made); });
        const std::string standardError = testing::internal::GetCapturedStderr();

        KavoD3D9::Testing::FailDeviceCreation(D3D_OK);
        other.reset();
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(made, c.gamesMade);
        EXPECT_NE(standardError.find(c.standardError), std::string::npos) << standardError;
        EXPECT_EQ(GetApplication(), nullptr);
        EXPECT_EQ(log.ErrorCount() != 0, c.deviceFails);
        if (c.gamesMade)
            EXPECT_TRUE(log.Contains("Application destroyed"));
        // The lock is in the data folder, and free again once GameMain returned.
        EXPECT_TRUE(fs::exists(ourFolder / DataFolderLock::FileName));
        EXPECT_FALSE(DataFolderLock(ourFolder).IsTakenByAnotherGame());
    }
}

TEST(GameMain, TheLockIsHeldUntilTheApplicationIsGone)
{
    KavoTest::StartupLayout layout;
    bool lockedAtShutdown = false;
    struct ShutdownProbe : KavoTest::RecordingGame
    {
        bool* locked = nullptr;
        void Shutdown() override
        {
            *locked = DataFolderLock(GetApplication()->GetUserDataPath()).IsTakenByAnotherGame();
        }
    };
    char program[] = "game";
    char word[] = "AttachToZeroBrane";
    char* arguments[] = {program, word, word, nullptr};
    bool startedUp = false;
    const bool ran = RunSingleInstance(3, arguments, ProductPath, [&] {
        auto game = std::make_unique<ShutdownProbe>();
        game->locked = &lockedAtShutdown;
        game->onInit = [] { GetApplication()->Stop(); };
        return game;
    }, startedUp);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(startedUp);
    EXPECT_TRUE(lockedAtShutdown);
    EXPECT_TRUE(ScriptManager::GetInstance()->IsDebuggerAttached());
}

TEST(UserDataFolder, TheProbeLeavesEverythingThatWasThereAlone)
{
    const KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    folder.WriteFile("write_test/keep.txt", "the player's");
    EXPECT_TRUE(IsFolderWritable(folder.Path()));
    EXPECT_EQ(folder.ReadFile("write_test/keep.txt"), "the player's");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);

    // No folder given: nothing is probed, least of all the current folder.
    const fs::path current = fs::current_path();
    const auto entriesBefore = std::distance(fs::directory_iterator(current), fs::directory_iterator());
    EXPECT_FALSE(IsFolderWritable(fs::path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(current), fs::directory_iterator()), entriesBefore);
    // A file where the folder should be.
    EXPECT_FALSE(IsFolderWritable(folder.Path() / "write_test" / "keep.txt"));
}

struct FolderCase
{
    const char* name;
    bool roamingUsable;
    bool commonUsable;
    int chosen;
    std::vector<int> named; // the folders the warning row names; none: no row
};

// A move away from the user's own folder is one warning row naming the folder that cannot be
// written and the one used; the folder is chosen once for the lock and the application.
TEST(UserDataFolder, FallsBackFromRoamingToCommonToLocal)
{
    const FolderCase cases[] = {
        {"roaming", true, true, CSIDL_APPDATA, {}},
        {"common", false, true, CSIDL_COMMON_APPDATA, {CSIDL_APPDATA, CSIDL_COMMON_APPDATA}},
        {"local, even when unusable", false, false, CSIDL_LOCAL_APPDATA,
         {CSIDL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_LOCAL_APPDATA}},
    };
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
        // An unusable candidate is a regular file where the folder should be.
        auto candidate = [&](int id, bool usable) {
            const fs::path path = folder.Path() / std::to_string(id);
            if (usable)
                fs::create_directories(path);
            else
                folder.WriteFile(std::to_string(id), "not a folder");
            return path;
        };
        const std::map<int, fs::path> candidates = {
            {CSIDL_APPDATA, candidate(CSIDL_APPDATA, c.roamingUsable)},
            {CSIDL_COMMON_APPDATA, candidate(CSIDL_COMMON_APPDATA, c.commonUsable)},
            {CSIDL_LOCAL_APPDATA, candidate(CSIDL_LOCAL_APPDATA, false)},
        };
        SetProductFolderSource([&](int id, const std::string&) { return candidates.at(id); });
        KavoTest::LogCapture log;
        EXPECT_EQ(ChooseUserDataFolder("Tolvane/Velmora"), candidates.at(c.chosen));
        EXPECT_EQ(ChooseUserDataFolder("Tolvane/Velmora"), candidates.at(c.chosen));
        EXPECT_EQ(log.WarningCount(), c.named.empty() ? 0u : 1u);
        for (int id : c.named)
            EXPECT_TRUE(log.Contains("\"" + candidates.at(id).string() + "\"")) << id;
        SetProductFolderSource(nullptr);
    }
}

} // namespace
