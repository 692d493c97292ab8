#include "GuiTestSupport.h"
#include "tests/application/LuaTestSupport.h"

#include "Kavo/application/Console.h"
#include "Kavo/application/DesktopServices.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/render/Text.h"
#include "platform/win32/Win32Testing.h"

#include <boost/filesystem/operations.hpp>

using namespace KavoTest;
using Kavo::KeyCode;
using Kavo::ObjectPtr;

namespace
{

// The console of a game base built on the engine's own models (data/Console, data/Common), with
// its files in a temporary user-data folder, driven by typed characters and keys.
class ConsoleTest : public GuiFixture
{
protected:
    ConsoleTest()
    {
        Win32Testing::UseFakeClipboard(true);
        storage.Mount("../data", false);
        host.userDataFolder = userData.Path();
        host.cheatLevel = Kavo::CheatLevel::Debug;
        Restart();
    }
    ~ConsoleTest() override
    {
        ClearScene();
        Win32Testing::UseFakeClipboard(false);
    }

    // A new console, as at the next start: it reads the files the last one wrote.
    void Restart()
    {
        game.Shutdown();
        // Shut-down lets the fonts go.
        game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());
        game.Init();
        console = game.GetConsole();
        ASSERT_NE(nullptr, console);
    }
    void Toggle() { Key(KeyCode::Grave); }
    void TypeText(const std::wstring& text)
    {
        for (wchar_t c : text)
            Type(c);
    }
    // Types the line and runs it; Enter would complete a suggestion while the list is open, so
    // Escape closes it first.
    void Enter(const std::wstring& text)
    {
        TypeText(text);
        if (console->IsSuggestionListShown())
            Key(KeyCode::Escape);
        Key(KeyCode::Enter);
    }
    void WithKey(KeyCode::Type held, KeyCode::Type key)
    {
        host.keys.insert(held);
        Key(key);
        host.keys.erase(held);
    }
    std::wstring Line() const { return console->GetCommandLine()->GetWideText(); }
    int Cursor() const { return console->GetCommandLine()->GetCursorPosition(); }
    std::vector<std::wstring> Output() const
    {
        const auto& lines = console->GetOutput().GetLines();
        return std::vector<std::wstring>(lines.begin(), lines.end());
    }
    bool OutputHas(const std::wstring& fragment) const
    {
        for (const std::wstring& line : Output())
            if (line.find(fragment) != std::wstring::npos)
                return true;
        return false;
    }

    TempFolder userData = TempFolder::Unique();
    Kavo::Console* console = nullptr;
};

TEST_F(ConsoleTest, TheConsoleKeyShowsItAtACheatLevelAboveNone)
{
    EXPECT_FALSE(console->IsVisible());
    WithKey(KeyCode::Control, KeyCode::Grave);
    EXPECT_FALSE(console->IsVisible());
    Toggle();
    EXPECT_TRUE(console->IsVisible());
    EXPECT_EQ(console->GetCommandLine()->GetInput(), game.GetFocusedInputComponent(Kavo::InputEventType::KeyDown));
    // The toggle key never types into the line.
    Type(L'`');
    EXPECT_EQ(L"", Line());
    Toggle();
    EXPECT_FALSE(console->IsVisible());
    EXPECT_EQ(nullptr, game.GetFocusedInputComponent(Kavo::InputEventType::KeyDown));

    host.cheatLevel = Kavo::CheatLevel::None;
    Toggle();
    EXPECT_FALSE(console->IsVisible());
}

TEST_F(ConsoleTest, LinesRunAsLuaWithResultsAndErrorsShown)
{
    Toggle();
    Enter(L"Print(6 * 7)");
    Enter(L"Print \"a = it's\"");
    Enter(L"NoSuchFunction 1 2");
    Enter(L"GetGame():GetConsole():Print('[b]bold[/b]')");
    EXPECT_EQ(L"", Line());
    const std::vector<std::wstring> output = Output();
    ASSERT_GE(output.size(), 7u);
    EXPECT_EQ(L"Print(6 * 7)", output[0]);
    EXPECT_EQ(L"42", output[1]);
    EXPECT_EQ(L"a = it's", output[3]);
    EXPECT_EQ(L"NoSuchFunction 1 2", output[4]);
    EXPECT_NE(std::wstring::npos, output[5].find(L"Lua run-time error")) << Kavo::WideToUtf8(output[5]);
    EXPECT_TRUE(OutputHas(L"NoSuchFunction"));
    EXPECT_EQ(L"(b)bold(/b)", Output().back());

    // Blank lines are accepted: nothing runs and nothing is kept.
    Key(KeyCode::Enter);
    Enter(L"   ");
    EXPECT_EQ(4u, console->GetHistory().size());
    console->Execute("");
    EXPECT_EQ(L" ", Output().back());

    // Hidden, Enter runs the last command again; shown, the command line takes it.
    Toggle();
    const std::size_t before = Output().size();
    Key(KeyCode::Enter);
    EXPECT_EQ(L"(b)bold(/b)", Output().back());
    EXPECT_EQ(before + 2, Output().size());
}

TEST_F(ConsoleTest, AnEnterThatClosesADialogDoesNotRepeatTheLastCommand)
{
    Toggle();
    Enter(L"count = (count or 0) + 1");
    Toggle();
    RunLua("dialog = CreateInfoDialog('Done') dialog:AttachTo(GetGame():GetRootObject()) dialog = nil");
    Key(KeyCode::Enter);
    EXPECT_EQ(1, Eval<int>("count"));
    Key(KeyCode::Enter);
    EXPECT_EQ(2, Eval<int>("count"));
    host.keys.insert(KeyCode::Shift);
    Key(KeyCode::Enter);
    EXPECT_EQ(2, Eval<int>("count"));
}

TEST_F(ConsoleTest, ControlWithLeftOrRightJumpsByWords)
{
    Toggle();
    TypeText(L"GetGame():GetRootObject()");
    const struct
    {
        KeyCode::Type key;
        int cursor;
    } steps[] = {{KeyCode::Left, 24}, {KeyCode::Left, 10}, {KeyCode::Left, 8},  {KeyCode::Left, 0},
                 {KeyCode::Right, 8}, {KeyCode::Right, 10}, {KeyCode::Right, 24}};
    for (const auto& step : steps)
    {
        WithKey(KeyCode::Control, step.key);
        EXPECT_EQ(step.cursor, Cursor());
    }
}

TEST_F(ConsoleTest, TheOutputShowsTheLastTenLinesAndKeepsAHundred)
{
    Toggle();
    for (int i = 0; i < 150; ++i)
        console->Print("line " + std::to_string(i));
    EXPECT_EQ(Kavo::ConsoleText::MaxOutputLines, Output().size());
    EXPECT_EQ(L"line 140", console->GetOutputRowText(0)->GetWideText());
    EXPECT_EQ(L"line 149", console->GetOutputRowText(9)->GetWideText());
}

TEST_F(ConsoleTest, UpAndDownWalkTheHistoryWhichTheNextRunReads)
{
    Toggle();
    Enter(L"v = 'one'");
    Enter(L"v = 'two'");
    Enter(L"v = 'three'");
    const struct
    {
        KeyCode::Type key;
        const wchar_t* line;
    } steps[] = {{KeyCode::Up, L"v = 'three'"}, {KeyCode::Up, L"v = 'two'"}, {KeyCode::Down, L"v = 'three'"},
                 {KeyCode::Down, L"v = 'one'"}, {KeyCode::Up, L"v = 'three'"}};
    for (const auto& step : steps)
    {
        Key(step.key);
        EXPECT_EQ(step.line, Line());
        EXPECT_EQ(static_cast<int>(Line().size()), Cursor());
    }
    EXPECT_TRUE(boost::filesystem::exists(userData.Path() / "Dev/ConsoleCommandsHistory.xml"));

    Restart();
    Toggle();
    Key(KeyCode::Up);
    EXPECT_EQ(L"v = 'three'", Line());
    EXPECT_EQ(3u, console->GetHistory().size());
}

TEST_F(ConsoleTest, SuggestionsAreShownChosenAndCompletedThroughKeys)
{
    RunLua("zebraFoo = 1 zebraBar = 2");
    Toggle();
    TypeText(L"Print zebra");
    ASSERT_TRUE(console->IsSuggestionListShown());
    EXPECT_EQ((Kavo::ConsoleText::Words{"zebraBar", "zebraFoo"}), console->GetSuggestionRows());
    // The typed characters of each row are coloured.
    const boost::shared_ptr<Kavo::Text> row = console->GetSuggestionRowText(0);
    ASSERT_TRUE(row && row->GetCharacterCount() == 8u);
    EXPECT_EQ(0xFFFFFF44u, row->GetCharacter(0)->GetSprite()->GetColor(0));
    EXPECT_EQ(0xFFFFFFFFu, row->GetCharacter(5)->GetSprite()->GetColor(0));

    Key(KeyCode::Down);
    EXPECT_EQ(1, console->GetSelectedSuggestion());
    Key(KeyCode::Tab);
    EXPECT_FALSE(console->IsSuggestionListShown());
    EXPECT_EQ(L"Print zebraFoo ", Line());
    EXPECT_EQ(15, Cursor());

    // Escape closes the list and leaves the line.
    Key(KeyCode::Back);
    Key(KeyCode::Back);
    EXPECT_TRUE(console->IsSuggestionListShown());
    Key(KeyCode::Escape);
    EXPECT_FALSE(console->IsSuggestionListShown());
    EXPECT_EQ(L"Print zebraFo", Line());
    EXPECT_EQ(console->GetCommandLine()->GetInput(), game.GetFocusedInputComponent(Kavo::InputEventType::KeyDown));

    // Used once, zebraFoo now comes first; Enter completes the selected row without running.
    console->GetCommandLine()->SetWideText(L"");
    TypeText(L"zebra");
    EXPECT_EQ((Kavo::ConsoleText::Words{"zebraFoo", "zebraBar"}), console->GetSuggestionRows());
    Key(KeyCode::Enter);
    EXPECT_EQ(L"zebraFoo ", Line());
    EXPECT_TRUE(console->GetHistory().empty());
    EXPECT_TRUE(boost::filesystem::exists(userData.Path() / "Dev/ConsoleSuggestionsUsage.xml"));

    // Control+Space asks again; Control+Space never types a space.
    console->GetCommandLine()->SetWideText(L"");
    TypeText(L"zebraB");
    Key(KeyCode::Escape);
    host.keys.insert(KeyCode::Control);
    Type(L' ');
    Key(KeyCode::Space);
    host.keys.erase(KeyCode::Control);
    EXPECT_EQ(L"zebraB", Line());
    EXPECT_EQ((Kavo::ConsoleText::Words{"zebraBar"}), console->GetSuggestionRows());
}

TEST_F(ConsoleTest, PasteInsertsWideTextAtTheCursorAndCopyTakesTheLine)
{
    Toggle();
    TypeText(L"Жx = 'ab'");
    Key(KeyCode::Left);
    Key(KeyCode::Left);
    Kavo::SetClipboardText(L"é Ж");
    WithKey(KeyCode::Control, KeyCode::V);
    EXPECT_EQ(L"Жx = 'aé Жb'", Line());
    EXPECT_EQ(10, Cursor());
    Kavo::SetClipboardText(L"1");
    WithKey(KeyCode::Shift, KeyCode::Insert);
    EXPECT_EQ(L"Жx = 'aé Ж1b'", Line());

    Kavo::SetClipboardText(L"");
    WithKey(KeyCode::Control, KeyCode::C);
    EXPECT_EQ(L"Жx = 'aé Ж1b'", Kavo::GetClipboardText());

    // Into an empty line, the cursor ends after the paste.
    console->GetCommandLine()->SetWideText(L"");
    Kavo::SetClipboardText(L"Print('Ж')");
    WithKey(KeyCode::Control, KeyCode::V);
    EXPECT_EQ(10, Cursor());
    Key(KeyCode::Enter);
    EXPECT_EQ(L"Ж", Output().back());
}

TEST_F(ConsoleTest, AddMakesAModelsObjectOrSaysWhyNot)
{
    WriteModel("Things/Box", "<Model TYPE=\"Kavo::Object\"/>");
    WriteModel("Things/Odd", "<Model TYPE=\"Kavo::Nothing\"/>");
    Toggle();
    Enter(L"Add \"Things/Box\"");
    Enter(L"Add \"Things/Odd\"");
    Enter(L"Add \"Things/None\"");
    EXPECT_TRUE(game.GetRootObject()->GetChild("Box"));
    EXPECT_TRUE(OutputHas(L"Cannot load Things/Odd, Kavo::Nothing is not registered in factory"));
    EXPECT_EQ(L"Model Things/None not found", Output().back());
}

TEST_F(ConsoleTest, ScriptErrorsGoToTheConsoleWhileItLives)
{
    RunLua("error('first')");
    EXPECT_TRUE(OutputHas(L"first"));
    EXPECT_TRUE(log.Contains("first"));
    const std::vector<std::wstring> lines = Output();
    game.Shutdown();
    EXPECT_EQ(nullptr, game.GetConsole());
    {
        LuaErrors errors;
        RunLua("error('second')");
        EXPECT_EQ(1u, errors.Count());
    }
    for (const std::wstring& line : lines)
        EXPECT_EQ(std::wstring::npos, line.find(L"second"));
    game.Init();
}

// The scene's scripts still run after the shut-down has deleted the console (their "OnDestroy").
TEST_F(ConsoleTest, AConsoleThatAScriptKeptRaisesAnErrorOnceTheShutDownDeletedIt)
{
    RunLua("keptConsole = GetGame():GetConsole() keptConsole:Print('before')");
    EXPECT_TRUE(OutputHas(L"before"));
    game.Shutdown();
    {
        LuaErrors errors;
        RunLua("keptConsole:Print('after')");
        ASSERT_EQ(1u, errors.Count());
        EXPECT_NE(std::string::npos, errors.Line(0).find("Console is destroyed")) << errors.Line(0);
    }
    RunLua("keptConsole = nil collectgarbage()");
    game.Init();
}

} // namespace
