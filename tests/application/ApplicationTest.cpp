/*
 * Runs a whole application against a temporary folder layout and a recording game, and checks
 * start-up, frames, input, profiles, localization, cursors and the Lua bindings from outside. All
 * tests but one build a StartedApplication, assert that it started, drive it through its public
 * calls and compare what the game, the log and the storage recorded. Time moves through Advance
 * and takes effect in the next Frame, and queued input also waits for that Frame. The application,
 * the data services and the script manager are reached through globals, so a test that ends the
 * application itself does so before it checks what is left behind.
 */
#include "tests/application/ApplicationTestSupport.h"

#include "Kavo/application/ApplicationWin.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/GameMain.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Localization.h"
#include "Kavo/application/Options.h"
#include "Kavo/application/Profile.h"
#include "Kavo/application/ProfileManager.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/WorkerPool.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Storage.h"

#include "platform/win32/Win32Testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <chrono>
#include <thread>

namespace
{

using namespace Kavo;
using KavoTest::StartedApplication;
namespace fs = boost::filesystem;

// Returns the index of the first row whose message equals the text exactly, or the row count when
// there is none. A missing row therefore sorts behind all present ones, so callers that compare
// two indexes must also check the later one against the row count.
std::size_t RowIndex(const KavoTest::LogCapture& log, const std::string& message)
{
    const auto rows = log.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].message == message)
            return i;
    return rows.size();
}

InputEvent KeyEvent(InputEventType::Type type, KeyCode::Type key)
{
    return InputEvent(type, key, 0);
}

// Hands the key straight to the input system instead of the application's queue, so it counts as
// held before the next Frame runs. No release follows, so the key stays down for the rest of that
// application's life.
void Press(Application& application, KeyCode::Type key)
{
    application.GetInputSystem()->OnInputEvent(KeyEvent(InputEventType::KeyDown, key));
}

TEST(ApplicationStartup, RunsItsSequenceInOrderAndHandsTheGameEveryManager)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    Application& app = run.App();

    EXPECT_TRUE(run.game.managersAtInit);
    EXPECT_EQ(run.game.calls, std::vector<std::string>{"init"});
    // The render system started before the game did; the game's Init is the last step that logs.
    const std::size_t initialized = RowIndex(run.log, "System was initialized. Resolution: 320*240");
    const std::size_t gameInit = RowIndex(run.log, "Recording game: Init");
    EXPECT_LT(initialized, gameInit);
    // Guards the comparison above: if the game's row were missing, its index would be the row
    // count, say 10 of 10, and the order check would still pass.
    EXPECT_LT(gameInit, run.log.Rows().size());

    // The start-up script ran during the game's Init, with the application's services in place.
    ScriptManager& scripts = *ScriptManager::GetInstance();
    EXPECT_EQ(scripts.GetGlobalString("startupLanguage"), "en");
    EXPECT_EQ(scripts.GetGlobalString("startupTitle", "missing"), "");
    EXPECT_TRUE(luabind::object_cast<bool>(scripts.GetGlobal("startupHasStorage")));

    // The localized title comes first, the game's postfix stays behind it.
    EXPECT_EQ(app.GetTitle(), L"Velmora Test [dev]");

    const fs::path folder = run.layout.Folder();
    // The generic form uses forward slashes on both sides, so the comparison doesn't depend on
    // which separator each path was built with.
    EXPECT_EQ(app.GetFrameworkPath().generic_wstring(), (folder / "Libs/Kavo").generic_wstring());
    EXPECT_EQ(app.GetUserDataPath().generic_wstring(), run.layout.ProductFolder(0x1A).generic_wstring());
    EXPECT_TRUE(fs::exists(app.GetUserDataPath() / "Log.htm"));
    ASSERT_TRUE(app.GetResourceFolderPackage());
    // The resource folder's own default profile replaced the framework's options (800 x 600).
    EXPECT_EQ(app.GetScreenDesignSize(), Vector(640, 480));
    EXPECT_EQ(app.GetResourceFolderPath().generic_wstring(), (folder / "Resources").generic_wstring());
    EXPECT_EQ(run.log.ErrorCount(), 0u);
    EXPECT_EQ(GetDataServices().storage, app.GetStorage());
}

// Destroy has to wait for work still running in the background, then tell the game, and only then
// let the managers and the global pointers to them go.
TEST(ApplicationStartup, ShutsDownAfterBackgroundSavesAndBeforeItsManagersGo)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    std::atomic<bool> saved{false};
    run.App().RunInParallel([&saved] {
        // The delay makes it likely that the job is still running when Destroy is called. Without
        // waiting for it, the flag would still be false at the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        saved = true;
    });
    run.App().GetWorkers().StartIdleWorkers();
    // Drops the "init" recorded at start-up, so the list compared below holds just what the
    // shutdown calls.
    run.game.calls.clear();
    KavoTest::LogCapture shutdownLog;

    run.Destroy();

    EXPECT_TRUE(saved);
    EXPECT_EQ(run.game.calls, std::vector<std::string>{"shutdown"});
    EXPECT_TRUE(run.game.renderSystemAtShutdown);
    const std::size_t destroyed = RowIndex(shutdownLog, "Application destroyed");
    // Also catches a missing row: with 5 rows the index would be 5, and 6 < 5 fails. It must be an
    // ASSERT, because the next line reads the row at that position.
    ASSERT_LT(destroyed + 1, shutdownLog.Rows().size());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test; the time behind the prefix differs from run to run.
    EXPECT_EQ(shutdownLog.Rows()[destroyed + 1].message.rfind("Session time: ", 0), 0u);
    EXPECT_EQ(GetApplication(), nullptr);
    EXPECT_EQ(GetDataServices().storage, nullptr);
    EXPECT_EQ(GetTextureServices().renderSystem, nullptr);
    EXPECT_EQ(ScriptManager::GetInstance()->GetStorage(), nullptr);
    EXPECT_EQ(shutdownLog.ErrorCount(), 0u);
}

struct StepCase
{
    const char* name;
    CheatLevel::Type cheatLevel;
    std::vector<KeyCode::Type> keysHeld;
    float factor; // times the profile's speed multiplier (2)
};

// The cheat factors multiply each other and then the profile's multiplier. Control+S+A gives 0.1 *
// 5 = 0.5, so a timer step of 0.0625 reaches the game as 0.0625 * 0.5 * 2 = 0.0625. Without
// Control, or without a cheat level, the factor stays 1.
TEST(ApplicationFrame, ScalesTheTimerStepByTheCheatKeysAndTheSpeedMultiplier)
{
    const StepCase cases[] = {
        {"no cheats", CheatLevel::None, {}, 1.0f},
        {"Control+S without a cheat level", CheatLevel::None, {KeyCode::Control, KeyCode::S}, 1.0f},
        {"Control+S at Test", CheatLevel::Test, {KeyCode::Control, KeyCode::S}, 0.1f},
        {"Control+A at Debug", CheatLevel::Debug, {KeyCode::Control, KeyCode::A}, 5.0f},
        {"Control+S+A at Test", CheatLevel::Test, {KeyCode::Control, KeyCode::S, KeyCode::A}, 0.5f},
        {"S without Control at Debug", CheatLevel::Debug, {KeyCode::S}, 1.0f},
    };
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new application for each case, so that neither held keys nor the cheat level carry
        // over into the next one.
        StartedApplication run;
        ASSERT_TRUE(run.started);
        Application& app = run.App();
        app.SetCheatLevel(c.cheatLevel);
        for (KeyCode::Type key : c.keysHeld)
            Press(app, key);
        // The first frame has no earlier one to measure from and passes a step of 0; the second
        // one measures the advance.
        app.Frame();
        run.Advance(0.0625);
        app.Frame();
        ASSERT_EQ(run.game.steps.size(), 2u);
        EXPECT_EQ(run.game.steps[0], 0.0f);
        EXPECT_FLOAT_EQ(run.game.steps[1], 0.0625f * c.factor * 2.0f);
        // The scaling applies to the step handed to the game; the timer keeps the unscaled delta.
        // 0.0625 is a power of two, so exact comparison holds.
        EXPECT_EQ(app.GetTimer().GetDelta(), 0.0625f);
    }
}

// A long pause, whether between two active frames or spent inactive, must not reach the game as
// one huge step.
TEST(ApplicationFrame, CapsLongPausesAndRunsNothingWhileInactive)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    Application& app = run.App();
    int lost = 0;
    int gained = 0;
    app.OnFocusLost = [&] { ++lost; };
    app.OnFocusGain = [&] { ++gained; };
    app.Frame();
    run.Advance(2.0);
    app.Frame();

    app.SetActive(false);
    // The repeated call changes nothing, so the focus loss must be reported once, which the count
    // and the game's call list check below.
    app.SetActive(false);
    run.Advance(0.125);
    // An inactive frame still returns true, so the run loop goes on, but it adds no entry to the
    // game's steps.
    EXPECT_TRUE(app.Frame());
    run.Advance(3.0);
    app.SetActive(true);
    app.Frame();

    // The profile's multiplier of 2 is included: a capped 0.2 s becomes 0.4. Uncapped, the pause
    // of 2 s would give 4, and the inactive 0.125 + 3 s would give 6.25.
    EXPECT_EQ(run.game.steps, (std::vector<float>{0.0f, 0.4f, 0.4f}));
    EXPECT_EQ(run.game.calls, (std::vector<std::string>{"init", "focus lost", "focus gain"}));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(gained, 1);
}

TEST(ApplicationFrame, StopFiresOnExitOnceAndEndsTheLoop)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    Application& app = run.App();
    int exits = 0;
    // The handler calls Stop again from inside the exit notification, which must neither recurse
    // nor make a later frame fire it a second time.
    app.OnExit = [&] {
        ++exits;
        GetApplication()->Stop();
    };
    EXPECT_TRUE(app.Frame());
    app.Stop();
    EXPECT_FALSE(app.Frame());
    EXPECT_FALSE(app.Frame());
    EXPECT_EQ(exits, 1);

    // The run loop ends after the frame that saw the stop.
    run.App().Run();
    EXPECT_EQ(exits, 1);
}

// One batch of events queued before a single Frame, with the number of hover refreshes the game
// should see during it.
struct HoverCase
{
    const char* name;
    std::vector<InputEventType::Type> batch;
    int hoverUpdates;
};

TEST(ApplicationInput, RefreshesTheHoverBeforeEveryPressThatFollowsAMoveInTheSameBatch)
{
    // Moves alone refresh nothing; a press does if a move came earlier in the batch. The first
    // press doesn't use the move up, so a move and two presses give 2. The last case starts with a
    // press right after a batch that held a move, so it also shows that a move isn't remembered
    // across frames.
    const HoverCase cases[] = {
        {"press alone", {InputEventType::MouseDown}, 0},
        {"two moves, then a press", {InputEventType::MouseMove, InputEventType::MouseMove, InputEventType::MouseDown}, 1},
        {"a move, then two presses", {InputEventType::MouseMove, InputEventType::MouseDown, InputEventType::MouseDown}, 2},
        {"a press before the move", {InputEventType::MouseDown, InputEventType::MouseMove, InputEventType::MouseUp}, 0},
    };
    StartedApplication run;
    ASSERT_TRUE(run.started);
    Application& app = run.App();
    for (const HoverCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The application is shared by the cases, so the recorder is reset before each batch.
        run.game.hoverUpdates = 0;
        run.game.events.clear();
        for (InputEventType::Type type : c.batch)
        {
            InputEvent event(type);
            event.button = MouseButton::Left;
            app.QueueInputEvent(event);
        }
        app.Frame();
        EXPECT_EQ(run.game.hoverUpdates, c.hoverUpdates);
        // The game receives the events in queue order, and consecutive moves aren't merged into
        // one.
        EXPECT_EQ(run.game.events, c.batch);
    }
}

TEST(ApplicationInput, AltEnterTogglesFullScreenSavesTheProfileAndPassesTheKeyOn)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    Application& app = run.App();
    ASSERT_FALSE(app.IsFullScreen());

    // Enter released without Alt must leave the window mode alone. The toggle comes with the
    // release of Enter while Alt is held, so the second batch sends no Enter press.
    app.QueueInputEvent(KeyEvent(InputEventType::KeyUp, KeyCode::Enter));
    app.Frame();
    EXPECT_FALSE(app.IsFullScreen());

    app.QueueInputEvent(KeyEvent(InputEventType::KeyDown, KeyCode::Alt));
    app.QueueInputEvent(KeyEvent(InputEventType::KeyUp, KeyCode::Enter));
    app.Frame();
    EXPECT_TRUE(app.IsFullScreen());
    EXPECT_TRUE(app.GetRenderSystem()->IsFullscreen());
    EXPECT_EQ(run.game.events.back(), InputEventType::KeyUp);
    // The player's package is written when the application ends.
    const fs::path profiles = run.App().GetUserDataPath() / "Profiles";
    // The path is taken from the application before this call, since the application is gone
    // afterwards and the file is read only then.
    run.Destroy();
    std::ifstream saved((profiles / "0m").string(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("IsFullScreen=\"true\""), std::string::npos) << text;
}

// The display follows the player chosen.
TEST(ApplicationProfiles, ChoosingAPlayerPutsItsFullScreenAndLayoutIntoEffect)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    Application& app = run.App();
    ProfileManager& profiles = *app.GetProfileManager();
    // Creating a profile doesn't select it: the layout and full-screen changes below go to the
    // profile that was already current, and "Windowed" keeps its defaults.
    profiles.CreateProfile("Windowed");
    profiles.GetCurrentProfile()->GetOptions()->SetViewportLayout(ViewportLayout::Fill);
    app.SetFullScreen(true);
    ASSERT_TRUE(app.GetRenderSystem()->IsFullscreen());
    ASSERT_EQ(ViewportLayout::Fill, app.GetRenderSystem()->GetViewportLayout());
    // Kept in the player's package, as the game does before it switches players.
    profiles.GetCurrentProfile()->PushData();
    profiles.GetCurrentProfile()->Save();

    // Kept as a string of its own, because the current profile is a different one after the switch
    // and the way back needs this name.
    const std::string first = profiles.GetCurrentProfile()->GetName();
    profiles.SetCurrentProfile("Windowed");
    EXPECT_FALSE(app.IsFullScreen());
    EXPECT_FALSE(app.GetRenderSystem()->IsFullscreen());
    EXPECT_EQ(ViewportLayout::Fit, app.GetRenderSystem()->GetViewportLayout());

    // And back: the first player's display returns.
    profiles.GetCurrentProfile()->PushData();
    profiles.GetCurrentProfile()->Save();
    profiles.SetCurrentProfile(first);
    EXPECT_TRUE(app.IsFullScreen());
    EXPECT_TRUE(app.GetRenderSystem()->IsFullscreen());
    EXPECT_EQ(ViewportLayout::Fill, app.GetRenderSystem()->GetViewportLayout());
}

// Codes that are not plain names, such as ones with parent steps, separators or spaces, are
// refused before they can become a folder path. The default language needs no package of its own,
// so going back to it restores the original package count.
TEST(ApplicationLocalization, MountsOnlyValidNonDefaultLanguagesRightBehindTheResourceFolder)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    Application& app = run.App();
    Storage& storage = *app.GetStorage();
    int changes = 0;
    app.OnLocalizationChange = [&] { ++changes; };
    const fs::path languages = run.layout.Folder() / "Localization";
    const auto packageCount = storage.GetPackages().size();

    // A refused code leaves the current language, the mounted packages and the change callback
    // untouched.
    for (const char* refused : {"../..", "fr/../de", "", "fr de", "..\\x"})
    {
        SCOPED_TRACE(refused);
        app.SetLocalization(refused);
        EXPECT_EQ(app.GetLocalization()->GetCode(), "en");
        EXPECT_EQ(storage.GetPackages().size(), packageCount);
    }
    EXPECT_EQ(changes, 0);

    app.SetLocalization("fr");
    ASSERT_TRUE(storage.GetPackageByPath(languages / "fr"));
    auto packages = storage.GetPackages();
    auto resources = std::find(packages.begin(), packages.end(), app.GetResourceFolderPackage());
    // Must be an ASSERT: stepping past the end iterator on the next line would be undefined.
    ASSERT_NE(resources, packages.end());
    EXPECT_EQ(*std::next(resources), storage.GetPackageByPath(languages / "fr"));
    EXPECT_EQ(app.GetLocalization()->GetCode(), "fr");
    EXPECT_EQ(run.game.fontReloads, 1);

    // Choosing the current language again is no change, so the fonts aren't reloaded.
    app.SetLocalization("fr");
    EXPECT_EQ(run.game.fontReloads, 1);

    // Switching replaces the mounted language package instead of stacking a second one on it.
    app.SetLocalization("de");
    EXPECT_FALSE(storage.GetPackageByPath(languages / "fr"));
    EXPECT_TRUE(storage.GetPackageByPath(languages / "de"));

    app.SetLocalization("en");
    EXPECT_FALSE(storage.GetPackageByPath(languages / "de"));
    EXPECT_FALSE(storage.GetPackageByPath(languages / "en"));
    EXPECT_EQ(storage.GetPackages().size(), packageCount);
    // The three real switches count: fr, de and en. The refused codes and the repeated fr add
    // nothing.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(run.game.fontReloads, 3);
}

TEST(ApplicationLocalization, AProfileWithABadCodeStartsInTheDefaultLanguageWithoutMountingIt)
{
    // The callback edits the layout's default profile before the application starts, so the bad
    // code arrives through the profile and not through SetLocalization.
    StartedApplication run([](KavoTest::StartupLayout& layout) {
        const fs::path profile = layout.Folder() / "Resources" / "Profiles" / "Default.xml";
        std::ifstream in(profile.string());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // 17 is the length of Localization="en". If the text isn't found, replace throws for a
        // position past the end, so the test can't go on with an unedited profile.
        text.replace(text.find("Localization=\"en\""), 17, "Localization=\"../../fr\"");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before start-up reads it.
        std::ofstream(profile.string()) << text;
    });
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.App().GetLocalization());
    EXPECT_EQ(run.App().GetLocalization()->GetCode(), "en");
    EXPECT_EQ(run.App().GetTitle(), L"Velmora Test [dev]");
    EXPECT_TRUE(run.log.Contains("Refused localization code \"../../fr\""));
    for (const auto& package : run.App().GetStorage()->GetPackages())
        EXPECT_EQ(package->GetRootPath().generic_string().find("Localization"), std::string::npos);
}

TEST(ApplicationCursors, DisablingCustomCursorsSwitchesEveryCursorObjectOffUntilTheyAreEnabledAgain)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    Application& app = run.App();
    std::vector<ObjectPtr> cursors;
    for (int i = 0; i < 2; ++i)
    {
        cursors.push_back(CreateEmptyObject());
        cursors.back()->AttachTo(run.game.GetCursorsRoot());
    }

    app.SetCustomCursorEnabled(false);
    EXPECT_TRUE(app.IsSystemCursorVisible());
    EXPECT_FALSE(app.IsCustomCursorEnabled());
    for (const ObjectPtr& cursor : cursors)
        EXPECT_FALSE(cursor->pipes.render.Get());
    // A cursor that shows itself stays off while the lock holds.
    cursors[0]->pipes.render.Set(true);
    EXPECT_FALSE(cursors[0]->pipes.render.Get());

    app.SetCustomCursorEnabled(true);
    EXPECT_FALSE(app.IsSystemCursorVisible());
    EXPECT_TRUE(app.IsCustomCursorEnabled());
    for (const ObjectPtr& cursor : cursors)
        EXPECT_TRUE(cursor->pipes.render.Get());

    // The locks go with the application; the cursor objects may outlive it.
    app.SetCustomCursorEnabled(false);
    run.Destroy();
    cursors[1]->pipes.render.Set(true);
}

// Uses a real GameBase, which scripts can call, where the other tests use a recording game that
// Lua sees as nil.
TEST(ApplicationLua, ScriptsGetTheGameBaseAsIGame)
{
    KavoTest::StartupLayout layout;
    GameBase game;
    // Declared after the layout and the game, so it is destroyed before them.
    ApplicationWin app;
    SetApplication(&app);
    ASSERT_TRUE(app.Init(&game, {}, FrameworkPath, "Product"));
    ScriptManager::GetInstance()->RunString("luaHasRoot = GetApplication():GetGame():GetRootObject() ~= nil");
    EXPECT_TRUE(luabind::object_cast<bool>(ScriptManager::GetInstance()->GetGlobal("luaHasRoot")));
    // Clears the global pointer before the local application goes out of scope.
    SetApplication(nullptr);
}

TEST(ApplicationLua, ScriptsReachTheApplicationAndOpenOnlyWebAndMailAddresses)
{
    StartedApplication run;
    ASSERT_TRUE(run.started);
    std::vector<std::wstring> opened;
    // Replaces the system's shell call, so nothing is really opened and the accepted addresses are
    // collected for comparison.
    Win32Testing::SetShellOpenHandler([&](const std::wstring& target) {
        opened.push_back(target);
        return true;
    });
    ScriptManager& scripts = *ScriptManager::GetInstance();
    // The raw literal leaves the backslashes to Lua, whose decimal escapes spell UTF-8 bytes:
    // \195\169 is U+00E9 and \226\152\186 is U+263A. Of the six addresses two get through. MAILTO
    // shows that the scheme's case doesn't matter, and a bare "http:" with nothing behind it is
    // refused.
    scripts.RunString(u8R"lua(
        local app = GetApplication()
        app:OpenUrl("https://example.org/caf\195\169?q=\226\152\186")
        app:OpenUrl("MAILTO:player@example.org")
        app:OpenUrl("file:///etc/passwd")
        app:OpenUrl("/usr/bin/xterm")
        app:OpenUrl("javascript:alert(1)")
        app:OpenUrl("http:")
        luaTitle = app:GetTitle()
        luaDesign = app:GetScreenDesignSize().x
        luaCheat = CheatLevel.Debug
        luaLanguage = app:GetLocalization():GetCode()
        luaNoGameBase = app:GetGame() == nil
        app.OnExit:Set(function() luaExits = (luaExits or 0) + 1 end)
        app:Stop()
    )lua");
    // Removed as soon as the script is done, because the handler refers to a local vector.
    Win32Testing::SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"https://example.org/caf\u00e9?q=\u263a",
                                                 L"MAILTO:player@example.org"}));
    EXPECT_EQ(scripts.GetGlobalString("luaTitle"), u8"Velmora Test [dev]");
    EXPECT_EQ(scripts.GetGlobalInt("luaDesign"), 640);
    EXPECT_EQ(scripts.GetGlobalInt("luaCheat"), 2);
    EXPECT_EQ(scripts.GetGlobalString("luaLanguage"), "en");
    // A game that is not a game base (this test's) has no Lua class: scripts see none.
    EXPECT_TRUE(luabind::object_cast<bool>(scripts.GetGlobal("luaNoGameBase")));
    // The script's Stop takes effect in this frame, which runs the Lua exit handler. The frame
    // after it must not run the handler again, so luaExits stays 1.
    EXPECT_FALSE(run.App().Frame());
    run.App().Frame();
    EXPECT_EQ(scripts.GetGlobalInt("luaExits"), 1);
    EXPECT_GT(run.App().GetUsedMemory(), 0u);
    EXPECT_GT(run.App().GetAvailableMemory(), 0u);
}

} // namespace
