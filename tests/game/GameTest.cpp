/*
 * Tests the full Game on a temporary folder that holds its scripts, texts and models. The fixture
 * points the global services at its own members and gives the game a fake host; each test writes
 * the files it needs, runs Init and looks at the host, the log, the console or Lua globals. Files
 * and host settings must be in place before Init, which reads them. The later tests follow a
 * failure from the error log to the player, through the console or, without one, a message box.
 */
#include "GameTestSupport.h"
#include "tests/application/LuaTestSupport.h"
#include "tests/gui/GuiTestSupport.h"

#include "Kavo/application/Console.h"
#include "Kavo/application/Game.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/Localization.h"
#include "Kavo/application/LogErrorRows.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/Texture.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

// A sound as the background mute sees it: an audio component with a volume.
class FakeSound : public Kavo::Components::IComponent
{
public:
    FakeSound(Kavo::Object& owner, float volume) : IComponent(owner), volume(volume)
    {
        // The kind marks the component as audio, so that the game passes it to the volume
        // functions the fixture sets.
        AddKind(Kavo::Components::ComponentKind::Audio);
    }
    int GetUsedmemory() const override { return GetBaseUsedMemory(); }
    std::string GetType() const override { return "Test::Sound"; }
    float volume;
};

// The game's services on a temporary folder: the storage that scripts and models are read from,
// the object factory, the texts in English.
class GameTest : public ::testing::Test
{
protected:
    GameTest() : english("en")
    {
        storage.Mount(folder.Path(), false);
        // The script manager, the data services and the object factory are global and now refer to
        // members of this fixture. The destructor has to take these pointers back, or the next
        // test would find them dangling.
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.storage = &storage;
        services.modelManager = &models;
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        host.storage = &storage;
        host.localization = &english;
        host.executableFolder = folder.Path() / "bin";
        game.SetHost(&host);
        // The game reads and writes volumes through these two functions. The casts rely on
        // FakeSound being the sole audio component in these trees.
        Game::SetVolumeAccess({[](Kavo::Components::IComponent& c) { return static_cast<FakeSound&>(c).volume; },
                               [](Kavo::Components::IComponent& c, float v) { static_cast<FakeSound&>(c).volume = v; }});
    }
    ~GameTest() override
    {
        // Comes first because taking the trees down may still need the services that the lines
        // below withdraw.
        game.Shutdown();
        Game::SetVolumeAccess({});
        Kavo::SetObjectFactory(nullptr);
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.storage = nullptr;
        services.modelManager = nullptr;
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
    }

    // Builds Lua source that appends the name to the global ORDER, creating the table on first
    // use, and then runs `more`. The order in which the scripts ran can be read from that table
    // afterwards.
    static std::string Record(const std::string& name, const std::string& more = std::string())
    {
        return "ORDER = ORDER or {}\ntable.insert(ORDER, '" + name + "')\n" + more;
    }
    // Hands the component out through `made` as a plain pointer, which is valid as long as the
    // returned object or its parent keeps the object alive.
    static ObjectPtr Sound(const ObjectPtr& parent, float volume, FakeSound** made)
    {
        ObjectPtr object = Kavo::CreateEmptyObject();
        *made = object->AddComponent<FakeSound>("Sound", volume);
        object->AttachTo(parent);
        return object;
    }

    // Declared first and so destroyed last, after the storage that has it mounted and the game
    // that reads from it.
    TempFolder folder = TempFolder::Unique();
    Kavo::Storage storage;
    Kavo::ModelManager models;
    Kavo::ObjectFactory factory;
    Kavo::Localization english;
    FakeGameHost host;
    Game game;
};

TEST_F(GameTest, StartUpRunsItsScriptsInOrderAndTakesTheirSettings)
{
    folder.WriteFile("Common/Scripts/System.lua", Record("System"));
    // Constants.lua is missing: reported, and the start-up goes on.
    folder.WriteFile("Common/Scripts/Bind.lua", Record("Bind"));
    folder.WriteFile("Common/Scripts/Debug.lua", Record("Debug", "DEBUG_LEVEL = 2"));
    folder.WriteFile("Common/Scripts/BuildID.lua", Record("BuildID", "BUILD_ID = '42'"));
    folder.WriteFile("Common/Scripts/Bindings.lua", Record("Bindings"));
    folder.WriteFile("Common/Scripts/Helpers.lua", Record("Helpers"));
    folder.WriteFile("Common/Scripts/BuildSpecific.lua",
                     Record("BuildSpecific", "APPLICATION_TITLE_POSTFIX = ' \xe2\x80\x93 dev'"));
    // Init.lua looks for the Default cursor itself, which proves that the cursors are made before
    // this script runs.
    folder.WriteFile("Common/Scripts/Init.lua",
                     Record("Init", "CURSOR_MADE = GetGame():GetCursorsRoot():GetChild('Default') ~= nil"));
    folder.WriteFile("Text/Text.xml", "<Texts><Text alias=\"TITLE\" en=\"Demo\" fr=\"D\xc3\xa9mo\"/></Texts>");
    folder.WriteFile("Cursors/Default.xml", "<Model TYPE=\"Kavo::Object\"/>");
    folder.WriteFile("Cursors/Hand.xml", "<Model TYPE=\"Kavo::Object\"/>");
    LogCapture log;
    LuaErrors errors;
    host.title = L"Window";

    game.Init();

    EXPECT_EQ(Eval<std::string>("table.concat(ORDER, ' ')"), "System Bind Debug BuildID Bindings Helpers BuildSpecific Init");
    EXPECT_TRUE(log.Contains("Build: 42"));
    EXPECT_EQ(host.cheatLevel, Kavo::CheatLevel::Debug);
    // The script gives the postfix in UTF-8, where the bytes e2 80 93 are U+2013. It is converted
    // and added to the title the host already had.
    EXPECT_EQ(host.title, L"Window \u2013 dev");
    EXPECT_TRUE(Eval<bool>("CURSOR_MADE"));
    EXPECT_TRUE(game.GetCursorsRoot()->GetChild("Default")->pipes.render.Get());
    EXPECT_FALSE(game.GetCursorsRoot()->GetChild("Hand")->pipes.render.Get());
    // The missing Constants.lua is reported without an error row, so both counts stay at zero.
    EXPECT_EQ(log.ErrorCount(), 0u);
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();

    // A change of language reads the texts into the new localization.
    Kavo::Localization french("fr");
    // The host must point to the new localization before the callback runs, because the texts are
    // read into the one the host holds at that moment.
    host.localization = &french;
    ASSERT_TRUE(host.onLocalizationChange);
    host.onLocalizationChange();
    EXPECT_EQ(french.GetText("TITLE"), L"D\u00e9mo");
    RunLua("ORDER, DEBUG_LEVEL, BUILD_ID, APPLICATION_TITLE_POSTFIX, CURSOR_MADE = nil, nil, nil, nil, nil");
}

TEST_F(GameTest, ADataVFolderBesideTheExecutableIsMountedReadOnly)
{
    for (bool withDataV : {false, true})
    {
        // A fresh storage with nothing mounted, so its package count is 1 or 0 by the DataV folder
        // alone. It ends with each round, which is why the game is shut down inside the loop and
        // the host gets the fixture's storage back afterwards.
        Kavo::Storage own;
        host.storage = &own;
        if (withDataV)
            folder.WriteFile("bin/DataV/Extra/Note.txt", "note");
        game.Init();
        EXPECT_EQ(own.GetPackageContainingFile("Extra/Note.txt") != nullptr, withDataV) << withDataV;
        EXPECT_EQ(own.GetPackages().size(), withDataV ? 1u : 0u);
        game.Shutdown();
    }
    host.storage = &storage;
}

TEST_F(GameTest, SoundsOfTheSceneAreMutedInTheBackgroundAndOnlyTheirOwnVolumeComesBack)
{
    // Calls the base class's Init by name, which builds the trees without Game's own start-up, so
    // no scripts or texts are needed.
    game.Kavo::GameBase::Init();
    FakeSound* music = nullptr;
    FakeSound* effect = nullptr;
    FakeSound* doomed = nullptr;
    ObjectPtr musicObject = Sound(game.GetRootObject(), 0.7f, &music);
    // Placed under the music and not under the root, so the mute has to reach nested objects as
    // well.
    ObjectPtr effectObject = Sound(musicObject, 0.25f, &effect);
    ObjectPtr doomedObject = Sound(game.GetRootObject(), 0.5f, &doomed);
    FakeSound* console = nullptr;
    ObjectPtr consoleObject = Sound(game.GetUtilityObjectsRoot(), 0.9f, &console);

    game.OnFocusLost();
    EXPECT_EQ(music->volume, 0.0f);
    EXPECT_EQ(effect->volume, 0.0f);
    EXPECT_EQ(console->volume, 0.9f);

    // A sound destroyed in the background leaves no entry behind; one made there keeps its volume.
    doomedObject->Detach();
    // Destroys a sound whose volume was saved at focus loss. Regaining the focus must not write to
    // it, and its entry must not remain in the count at the end.
    doomedObject.reset();
    FakeSound* late = nullptr;
    // Made after the mute, so no volume was saved for it and regaining the focus leaves its 0.4 as
    // it is.
    ObjectPtr lateObject = Sound(game.GetRootObject(), 0.4f, &late);

    game.OnFocusGain();
    EXPECT_EQ(music->volume, 0.7f);
    EXPECT_EQ(effect->volume, 0.25f);
    EXPECT_EQ(late->volume, 0.4f);
    EXPECT_EQ(game.GetSavedVolumeCount(), 0u);
}

TEST_F(GameTest, ScriptsReadTheFrameStepAndSwitchTheGrayscaleShader)
{
    game.Kavo::GameBase::Init();
    LuaErrors errors;
    host.timerDelta = 0.125f;
    EXPECT_EQ(Eval<float>("GetTimerDelta()"), 0.125f);
    // Checks that both calls are known to Lua and raise no script error.
    RunLua("GetGame():SetGrayscaleShaderEnabled(true)\n"
           "GetGame():SetGrayscaleShaderEnabled(false)");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

// The console's lines that hold the text.
std::size_t ConsoleLinesWith(const Kavo::Console& console, const std::string& text)
{
    std::size_t count = 0;
    for (const std::wstring& line : console.GetOutput().GetLines())
        count += line.find(Kavo::Utf8ToWide(text)) != std::wstring::npos;
    return count;
}

// Whatever start-up step fails, the player sees why: the console opens with the error rows of the
// failure (those of the application's own steps before the game's included), and only then.
TEST_F(GameTest, AFailedStartUpStepOpensTheConsoleWithItsReason)
{
    // Brings in the framework's own data, which the console needs: without this mount the game has
    // no console.
    storage.Mount(KAVO_FRAMEWORK_DATA, false);
    const std::string texts = "<Texts><Text alias=\"TITLE\" en=\"Demo\"/></Texts>";
    struct Case
    {
        std::string name;
        std::string initScript;
        std::string textsFile;
        std::string earlierError; // an error row of the application's start-up, before the game's
        std::string reason;       // empty: nothing failed
    };
    // In the look-up case the handler table raises an error for 'Speed', which script:Get deals
    // with and the script goes on. The error raised after it must still be the reason shown, not
    // hidden by the earlier one.
    const Case cases[] = {
        {"nothing failed", "", texts, "", ""},
        {"cut model", "CreateObject('Scenes/Cut')", texts, "", "Model file \"Scenes/Cut.xml\" is damaged"},
        {"failing script", "error('the shell is broken')", texts, "", "the shell is broken"},
        {"failing script after a handled look-up error",
         "local o = CreateObject() o:AttachTo(GetGame():GetRootObject())\n"
         "local script = o:AddComponent('Kavo::Components::Script', 'Script')\n"
         "script:SetHandler(setmetatable({}, { __index = function(_, key)\n"
         "    if key == 'Speed' then error('no speed here') end end }))\n"
         "script:Get('Speed') o:Detach()\n"
         "error('the shell fails after a handled look-up')",
         texts, "", "the shell fails after a handled look-up"},
        {"damaged texts", "", "<Texts><Text alias=", "", "Localization file 'Text/Text.xml' is not valid XML"},
        {"application step", "", texts, "the default profile is damaged", "the default profile is damaged"},
    };
    // The XML breaks off inside an attribute, so the loader finds the file but cannot parse it.
    folder.WriteFile("Scenes/Cut.xml", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Compo");
    // Without a render system the console's pictures do not load; held here, they are reported
    // once, before the cases.
    const Kavo::TextureHandle consolePictures[] = {Kavo::TextureHandle(std::string("Console/Cursor")),
                                                   Kavo::TextureHandle(std::string("Common/Empty/ObjectWithSprite"))};
    for (const Case& c : cases)
    {
        // Both files are written for every case, so the broken script or texts of one case do not
        // carry over to the next.
        folder.WriteFile("Common/Scripts/Init.lua", c.initScript);
        folder.WriteFile("Text/Text.xml", c.textsFile);
        // Marks where this start-up's error rows begin. Rows of earlier cases lie before the mark
        // and are left out; the earlier error is written just after it and is therefore shown.
        host.firstStartupErrorRow = Kavo::GetLogErrorCount();
        if (!c.earlierError.empty())
            Kavo::GetLog()->WriteError(c.earlierError);
        // Shutdown empties the font cache, so the font has to be put in again before each Init.
        game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());

        game.Init();

        Kavo::Console* console = game.GetConsole();
        ASSERT_NE(console, nullptr) << c.name;
        EXPECT_EQ(console->IsVisible(), !c.reason.empty()) << c.name;
        EXPECT_EQ(console->IsNotice(), !c.reason.empty()) << c.name;
        if (!c.reason.empty())
            EXPECT_EQ(ConsoleLinesWith(*console, c.reason), 1u) << c.name;
        game.Shutdown();
    }
    // With a console to show the reason, no message box is opened in any of the cases.
    EXPECT_TRUE(host.messages.empty());
}

// The scene's key presses, heard by an object under the scene root.
class KeyRecorder : public Kavo::Components::Input
{
public:
    // Keeps a reference to the caller's list, which has to outlive the component.
    KeyRecorder(Kavo::Object& owner, std::vector<Kavo::KeyCode::Type>& keys) : Input(owner), keys(keys) {}

protected:
    void OnInputEvent(const Kavo::InputEvent& event, bool&) override
    {
        if (event.type == Kavo::InputEventType::KeyDown)
            keys.push_back(event.key);
    }

private:
    std::vector<Kavo::KeyCode::Type>& keys;
};

// At cheat level None a failed start-up's console is a notice that the player's first key closes;
// the scene never hears that key, hears the next ones, and the console key opens nothing.
TEST_F(GameTest, AFailedStartUpsNoticeClosesOnTheFirstKeyAndTheGameGoesOn)
{
    storage.Mount(KAVO_FRAMEWORK_DATA, false);
    folder.WriteFile("Common/Scripts/Init.lua", "error('the shell is broken')");
    folder.WriteFile("Text/Text.xml", "<Texts/>");
    host.firstStartupErrorRow = Kavo::GetLogErrorCount();
    host.cheatLevel = Kavo::CheatLevel::None;
    // Inserted before Init, since the console may open with its notice during the start-up.
    game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());
    game.Init();
    Kavo::Console* console = game.GetConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->IsNotice());
    std::vector<Kavo::KeyCode::Type> heard;
    ObjectPtr listener = Kavo::CreateEmptyObject();
    listener->AddComponent<KeyRecorder>("Input", heard);
    listener->AttachTo(game.GetRootObject());

    // The first Escape closes the notice and is swallowed. Grave, the console key, then opens
    // nothing at this cheat level and reaches the scene like the second Escape, so the recorder
    // hears Grave and Escape.
    for (const Kavo::KeyCode::Type key : {Kavo::KeyCode::Escape, Kavo::KeyCode::Grave, Kavo::KeyCode::Escape})
    {
        Kavo::InputEvent event(Kavo::InputEventType::KeyDown, key, 0);
        game.OnInputEvent(event);
        EXPECT_FALSE(console->IsVisible()) << "after key " << key;
    }
    EXPECT_EQ(heard, (std::vector<Kavo::KeyCode::Type>{Kavo::KeyCode::Grave, Kavo::KeyCode::Escape}));
    // The root would otherwise keep the recorder until the fixture shuts down, when the list it
    // refers to is already gone.
    listener->Detach();
}

// A failure after the start-up that would leave the player waiting (a question whose dialog could
// not be made) is shown the same way, with the error rows that came before it, each once; without a
// console a message box shows them.
TEST_F(GameTest, AFailureShownByAScriptBringsItsEarlierErrorRowsOnScreenOnce)
{
    for (const bool withConsole : {true, false})
    {
        // A separate storage for each round, so that the framework's data can be left out in the
        // second and the game starts without a console.
        Kavo::Storage own;
        own.Mount(folder.Path(), false);
        if (withConsole)
            own.Mount(KAVO_FRAMEWORK_DATA, false);
        Kavo::GetDataServices().storage = &own;
        host.storage = &own;
        folder.WriteFile("Common/Scripts/Init.lua", "");
        folder.WriteFile("Text/Text.xml", "<Texts/>");
        game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());
        game.Init();
        ASSERT_EQ(game.GetConsole() != nullptr, withConsole);

        // Written to the log before the failure is shown and while no console is open. ShowFailure
        // has to bring this row along, as it holds the actual cause.
        Kavo::GetLog()->WriteError("Model file \"Dialogs/EnterText.xml\" is damaged");
        RunLua("GetGame():ShowFailure('The dialog \"Welcome\" could not be shown')");
        RunLua("error('a later script error')");

        if (withConsole)
        {
            const Kavo::Console& console = *game.GetConsole();
            EXPECT_TRUE(console.IsVisible());
            EXPECT_EQ(ConsoleLinesWith(console, "Dialogs/EnterText.xml\" is damaged"), 1u);
            EXPECT_EQ(ConsoleLinesWith(console, "could not be shown"), 1u);
            EXPECT_EQ(ConsoleLinesWith(console, "Lua run-time error"), 1u);
            EXPECT_GE(ConsoleLinesWith(console, "a later script error"), 1u);
        }
        else
        {
            // One box holds both rows, the earlier error first with its "Error: " prefix. The
            // script error raised afterwards opens no second box.
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0], L"Error: Model file \"Dialogs/EnterText.xml\" is damaged\n"
                                        L"The dialog \"Welcome\" could not be shown");
        }
        game.Shutdown();
        // The host is shared by both rounds, so its messages are dropped to keep the count right.
        host.messages.clear();
    }
    // The round's own storage no longer exists, so both pointers go back to the fixture's before
    // its destructor uses the services.
    Kavo::GetDataServices().storage = &storage;
    host.storage = &storage;
}

} // namespace
