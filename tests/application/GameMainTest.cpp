#include "tests/application/ApplicationTestSupport.h"

#include "Kavo/application/GameMain.h"
#include "Kavo/application/UserDataFolder.h"

#include "Kavo/application/ScriptManager.h"

#include "platform/d3d9/D3D9Testing.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <map>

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
    bool anotherInstanceRuns;
    bool deviceFails;
    int exitCode;
    int gamesMade;
    const char* standardError;
};

TEST(GameMain, ExitCodesTellARunAFailedStartAndASecondInstanceApart)
{
    const ExitCase cases[] = {
        {"a normal run", false, false, ExitCode::Success, 1, ""},
        {"no render device", false, true, ExitCode::StartupFailed, 1, "could not start"},
        {"a second instance", true, false, ExitCode::AlreadyRunning, 0, "Another instance"},
    };
    for (const ExitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KavoTest::StartupLayout layout;
        KavoTest::LogCapture log;
        HANDLE other = nullptr;
        if (c.anotherInstanceRuns)
            other = CreateMutexW(nullptr, TRUE, L"Tolvane/Velmora");
        if (c.deviceFails)
            KavoD3D9::Testing::FailDeviceCreation(D3DERR_NOTAVAILABLE);
        int made = 0;
        char program[] = "game";
        char* arguments[] = {program, nullptr};

        testing::internal::CaptureStderr();
        const int exitCode = GameMain(1, arguments, [&made] { return StoppingGame(made); });
        const std::string standardError = testing::internal::GetCapturedStderr();

        KavoD3D9::Testing::FailDeviceCreation(D3D_OK);
        if (other)
            CloseHandle(other);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(made, c.gamesMade);
        EXPECT_NE(standardError.find(c.standardError), std::string::npos) << standardError;
        EXPECT_EQ(GetApplication(), nullptr);
        EXPECT_EQ(log.ErrorCount() != 0, c.deviceFails);
        if (c.gamesMade)
            EXPECT_TRUE(log.Contains("Application destroyed"));
        // The lock is free again once GameMain returned.
        HANDLE again = CreateMutexW(nullptr, TRUE, L"Tolvane/Velmora");
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        CloseHandle(again);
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
            HANDLE probe = CreateMutexW(nullptr, TRUE, L"Tolvane/Velmora");
            *locked = GetLastError() == ERROR_ALREADY_EXISTS;
            CloseHandle(probe);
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
};

TEST(UserDataFolder, FallsBackFromRoamingToCommonToLocal)
{
    const FolderCase cases[] = {
        {"roaming", true, true, CSIDL_APPDATA},
        {"common", false, true, CSIDL_COMMON_APPDATA},
        {"local, even when unusable", false, false, CSIDL_LOCAL_APPDATA},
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
        EXPECT_EQ(GetUserDataFolder("Tolvane/Velmora"), candidates.at(c.chosen));
        SetProductFolderSource(nullptr);
    }
}

} // namespace
