#include "GuiTestSupport.h"
#include "tests/application/LuaTestSupport.h"

#include "Kavo/application/Console.h"
#include "Kavo/application/DesktopServices.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/render/Text.h"
#include "platform/win32/Win32Testing.h"

#include <boost/filesystem/operations.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace KavoTest;
using Kavo::KeyCode;
using Kavo::ObjectPtr;

namespace
{

// The GUI font with each glyph's code as the x of its texture rectangle, so that what a text
// draws can be read back.
class CodedFont : public GuiFont
{
public:
    Glyph GetCharacter(std::uint16_t code) override
    {
        Glyph glyph = GuiFont::GetCharacter(code);
        glyph.sprite = std::make_unique<Kavo::Sprite>(Kavo::TextureHandle(), Kavo::IntRect(code, 0, 4, 8));
        return glyph;
    }
};

std::wstring Drawn(const Kavo::Text& text)
{
    std::wstring drawn;
    for (Kavo::Components::Sprite* character : text.GetCharacters())
        drawn.push_back(static_cast<wchar_t>(character->GetSprite()->GetTextureRect().position.x));
    return drawn;
}

// Files written after this can grow to the size only (a write beyond it fails), until it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

std::string ReadWhole(const boost::filesystem::path& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.string().c_str(), "rb"))
    {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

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
        game.GetFontCache().Insert("Fonts/system", std::make_shared<CodedFont>());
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
    void ClearLine() { console->GetCommandLine()->SetWideText(L""); }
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
    EXPECT_EQ(L"[b]bold[/b]", Output().back());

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
    EXPECT_EQ(L"[b]bold[/b]", Output().back());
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

// A dialog of the scene's own (an object with an Input deep in the tree, as a game's result
// dialog is) that answers Enter takes the key: the last command does not run again. One that
// answers other keys only leaves Enter to the console.
TEST_F(ConsoleTest, AnEnterThatADialogOfTheSceneAnswersDoesNotRepeatTheLastCommand)
{
    Toggle();
    Enter(L"count = (count or 0) + 1");
    Toggle();
    const struct
    {
        const char* name;
        KeyCode::Type answered;
        int repeats;
    } cases[] = {{"answers Enter", KeyCode::Enter, 0}, {"answers Escape only", KeyCode::Escape, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Under a group without an Input, beside an Input that hears every key and takes none.
        ObjectPtr group = Kavo::CreateEmptyObject();
        group->AttachTo(game.GetRootObject());
        ObjectPtr bystander = Kavo::CreateEmptyObject();
        bystander->AttachTo(group);
        bystander->AddComponent<Kavo::Components::CustomInput>("Input");
        ObjectPtr dialog = Kavo::CreateEmptyObject();
        dialog->AttachTo(group);
        int answers = 0;
        dialog->AddComponent<Kavo::Components::CustomInput>("Input")->OnEvent =
            [&answers, &c](const Kavo::InputEvent& event, bool& handled) {
                if (event.type == Kavo::InputEventType::KeyDown && event.key == c.answered)
                {
                    ++answers;
                    handled = true;
                }
            };
        const int before = Eval<int>("count");
        Key(KeyCode::Enter);
        EXPECT_EQ(before + c.repeats, Eval<int>("count"));
        EXPECT_EQ(c.repeats == 0 ? 1 : 0, answers);
        group->Detach();
    }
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
    EXPECT_EQ(L"line 140", Drawn(*console->GetOutputRowText(0)));
    EXPECT_EQ(L"line 149", Drawn(*console->GetOutputRowText(9)));

    // A line is laid out once: the next print moves it up a row with the characters it has.
    const boost::shared_ptr<Kavo::Text> newest = console->GetOutputRowText(9);
    const Kavo::Components::Sprite* character = newest->GetCharacter(0);
    const float rowY = newest->GetTransform()->GetGlobalPosition().y;
    console->Print("line 150");
    EXPECT_EQ(newest, console->GetOutputRowText(8));
    EXPECT_EQ(character, newest->GetCharacter(0));
    EXPECT_GT(rowY, newest->GetTransform()->GetGlobalPosition().y);
    EXPECT_EQ(L"line 150", Drawn(*console->GetOutputRowText(9)));

    // Hidden, the console draws none of them and lays no line out: it keeps the lines, and shown
    // again it lays out those in view and draws them all.
    Toggle();
    EXPECT_FALSE(console->GetOutputRowText(0)->GetCharacter(0)->enabled.Get());
    const boost::shared_ptr<Kavo::Text> lastShown = console->GetOutputRowText(9);
    for (int i = 0; i < 3; ++i)
        console->Print("hidden " + std::to_string(i));
    EXPECT_EQ(lastShown, console->GetOutputRowText(9)) << "a hidden console lays nothing out";
    EXPECT_EQ(L"hidden 2", Output().back());
    Toggle();
    EXPECT_EQ(L"line 150", Drawn(*console->GetOutputRowText(6)));
    EXPECT_EQ(L"hidden 0", Drawn(*console->GetOutputRowText(7)));
    EXPECT_EQ(L"hidden 2", Drawn(*console->GetOutputRowText(9)));
    for (std::size_t row = 0; row < Kavo::ConsoleText::VisibleOutputLines; ++row)
        EXPECT_TRUE(console->GetOutputRowText(row)->GetCharacter(0)->enabled.Get()) << row;

    // More lines than a view while hidden: the last ten are shown.
    Toggle();
    for (int i = 0; i < 25; ++i)
        console->Print("many " + std::to_string(i));
    Toggle();
    EXPECT_EQ(L"many 15", Drawn(*console->GetOutputRowText(0)));
    EXPECT_EQ(L"many 24", Drawn(*console->GetOutputRowText(9)));
}

TEST_F(ConsoleTest, LongTextsWrapIntoRowsAndLineEndsStartNewOnes)
{
    Toggle();
    // 60 words of 4 letters and a space: 3,000 units in a font of advance 10, in a band 1,600 wide.
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += (i ? " w" : "w") + std::to_string(100 + i);
    console->Print(words + "\nsecond\r\nthird");
    std::vector<std::wstring> rows;
    for (std::size_t row = 0; row < Kavo::ConsoleText::VisibleOutputLines; ++row)
        if (const boost::shared_ptr<Kavo::Text> text = console->GetOutputRowText(row))
        {
            rows.push_back(Drawn(*text));
            EXPECT_LE(text->GetTextSize().x, 1600.0f) << row;
        }
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ(Kavo::Utf8ToWide(words), rows[0] + L" " + rows[1]);
    EXPECT_EQ(L"second", rows[2]);
    EXPECT_EQ(L"third", rows[3]);

    // A line far longer than the output keeps only its last rows; no row is wider than the band.
    console->Print(std::string(100000, 'x'));
    EXPECT_EQ(Kavo::ConsoleText::MaxOutputLines, Output().size());
    for (std::size_t row = 0; row < Kavo::ConsoleText::VisibleOutputLines; ++row)
        EXPECT_LE(console->GetOutputRowText(row)->GetTextSize().x, 1600.0f) << row;
}

TEST_F(ConsoleTest, BracketsAndBackslashesAreDrawnAsWritten)
{
    Toggle();
    // Printed and echoed lines, and what the command line shows while typing.
    console->Print("[custom color=0xFFFF0000]red[/custom] C:\\new t[1]");
    EXPECT_EQ(L"[custom color=0xFFFF0000]red[/custom] C:\\new t[1]", Drawn(*console->GetOutputRowText(0)));
    EXPECT_EQ(0xFFFFFFFFu, console->GetOutputRowText(0)->GetCharacter(0)->GetSprite()->GetColor(0));
    TypeText(L"t = {[1] = 'a'}");
    EXPECT_EQ(L"t = {[1] = 'a'}", Drawn(*console->GetCommandLine()->GetTextObject()));
    Key(KeyCode::Escape);
    Key(KeyCode::Enter);
    EXPECT_EQ(L"t = {[1] = 'a'}", Drawn(*console->GetOutputRowText(1)));

    // Suggestions too.
    RunLua("_G['zq[x]'] = 1");
    TypeText(L"zq");
    ASSERT_TRUE(console->IsSuggestionListShown());
    EXPECT_EQ(L"zq[x]", Drawn(*console->GetSuggestionRowText(0)));
}

// Characters the font lacks take no room, so a row of them is not wrapped: with brackets, what it
// becomes for the text would pass the text's bound. The row is cut before that, between whole
// characters, so no tag is drawn in part and the text has nothing to cut.
TEST_F(ConsoleTest, ARowPastTheTextBoundIsCutBetweenWholeCharacters)
{
    Toggle();
    for (const wchar_t special : {L'[', L'\\'})
    {
        const std::size_t lacking = Kavo::Text::MaxCharacters - 1000;
        const std::wstring row = std::wstring(lacking, wchar_t(0x4E00)) + std::wstring(100, special);
        const std::size_t errors = log.ErrorCount();
        console->AddLine(row);
        const std::size_t newest = std::min(Output().size(), Kavo::ConsoleText::VisibleOutputLines) - 1;
        const boost::shared_ptr<Kavo::Text> text = console->GetOutputRowText(newest);
        ASSERT_TRUE(text);
        const std::wstring drawn = Drawn(*text);
        EXPECT_EQ(std::wstring(1000 / 17, special), drawn) << "whole escapes only";
        EXPECT_LE(text->GetWideText().size(), Kavo::Text::MaxCharacters);
        EXPECT_EQ(errors, log.ErrorCount()) << log.Rows().back().message;
    }
}

TEST_F(ConsoleTest, SuggestionsSitOnABackdropAsWideAsTheirWidestRow)
{
    RunLua("yakShort = 1 yakLongerName = 2");
    Toggle();
    TypeText(L"yak");
    ASSERT_EQ(2u, console->GetSuggestionRows().size());
    const ObjectPtr backdrop = console->GetSuggestionBackdrop();
    ASSERT_TRUE(backdrop);
    // It is drawn first, under the rows.
    const auto& siblings = *backdrop->GetParentPointer()->GetChildren();
    const auto rowAt = std::find(siblings.begin(), siblings.end(), ObjectPtr(console->GetSuggestionRowText(0)));
    EXPECT_LT(std::find(siblings.begin(), siblings.end(), backdrop), rowAt);
    // The test's sprites have no texture, so the box's scale is its size.
    const auto size = [&backdrop] { return backdrop->GetTransform()->GetScale().GetVector(); };
    const float widest = std::max(console->GetSuggestionRowText(0)->GetTextSize().x,
                                  console->GetSuggestionRowText(1)->GetTextSize().x);
    EXPECT_EQ(130.0f, widest); // "yakLongerName"
    EXPECT_GT(size().x, widest);
    EXPECT_EQ(2 * 20.0f, size().y);

    TypeText(L"S");
    ASSERT_EQ(1u, console->GetSuggestionRows().size());
    EXPECT_EQ(20.0f, size().y);
    EXPECT_LT(size().x, widest);
}

TEST_F(ConsoleTest, EnterOutsideTheConsoleRepeatsOnlyACommandRunFromItInThisRun)
{
    RunLua("repeats = nil");
    Toggle();
    Enter(L"repeats = (repeats or 0) + 1");
    Restart();
    EXPECT_EQ(1u, console->GetHistory().size());
    // The history of the last run is there to recall, but a key alone never runs it.
    Key(KeyCode::Enter);
    console->Print("visible");
    Toggle();
    Toggle();
    Key(KeyCode::Enter);
    EXPECT_EQ(1, Eval<int>("repeats"));
    EXPECT_EQ("", console->GetCommandToRepeat());

    Toggle();
    Key(KeyCode::Up);
    if (console->IsSuggestionListShown())
        Key(KeyCode::Escape);
    Key(KeyCode::Enter);
    EXPECT_EQ(2, Eval<int>("repeats"));
    Toggle();
    Key(KeyCode::Enter);
    EXPECT_EQ(3, Eval<int>("repeats"));
}

TEST_F(ConsoleTest, TheFilesAreReplacedWholeSoACutSaveLeavesTheOldOne)
{
    const boost::filesystem::path dev = userData.Path() / "Dev";
    const boost::filesystem::path historyFile = dev / "ConsoleCommandsHistory.xml";
    const boost::filesystem::path usageFile = dev / "ConsoleSuggestionsUsage.xml";
    RunLua("quokkaOnly = 1");
    Toggle();
    Enter(L"first = 1");
    TypeText(L"quokka");
    Key(KeyCode::Tab);
    const std::string history = ReadWhole(historyFile);
    const std::string usage = ReadWhole(usageFile);
    ASSERT_NE(std::string::npos, history.find("first = 1"));
    ASSERT_NE(std::string::npos, usage.find("quokkaOnly"));

    // Saved again, each file is a new one renamed over the old: a link to the old file still
    // reads the old bytes, and no temporary file stays behind.
    boost::filesystem::create_hard_link(historyFile, userData.Path() / "history-before.xml");
    boost::filesystem::create_hard_link(usageFile, userData.Path() / "usage-before.xml");
    ClearLine();
    Enter(L"second = 2");
    TypeText(L"quokka");
    Key(KeyCode::Tab);
    EXPECT_EQ(history, ReadWhole(userData.Path() / "history-before.xml"));
    EXPECT_EQ(usage, ReadWhole(userData.Path() / "usage-before.xml"));
    EXPECT_NE(std::string::npos, ReadWhole(historyFile).find("second = 2"));
    EXPECT_NE(std::string::npos, ReadWhole(usageFile).find("UsageCount=\"2\""));
    std::vector<std::string> files;
    for (const auto& entry : boost::filesystem::directory_iterator(dev))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::string>{"ConsoleCommandsHistory.xml", "ConsoleSuggestionsUsage.xml"}), files);

    // A write that fails part way (the disk is full) leaves the files as they were.
    const std::string savedHistory = ReadWhole(historyFile);
    const std::string savedUsage = ReadWhole(usageFile);
    {
        FileSizeLimit full(16);
        ClearLine();
        Enter(L"third = 3");
        TypeText(L"quokka");
        Key(KeyCode::Tab);
    }
    EXPECT_EQ(savedHistory, ReadWhole(historyFile));
    EXPECT_EQ(savedUsage, ReadWhole(usageFile));
    EXPECT_TRUE(log.Contains("Cannot write the XML file"));
    Restart();
    EXPECT_EQ((std::vector<std::string>{"first = 1", "second = 2"}), console->GetHistory());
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

// The command line keeps at most Text::MaxCharacters: near that bound a paste gives up its own
// end and a completion that would not fit is not made, so the line the player had keeps its end.
TEST_F(ConsoleTest, NearTheBoundAPasteIsCutAndTheLineKeepsItsEnd)
{
    const std::size_t max = Kavo::Text::MaxCharacters;
    Toggle();
    const std::wstring line = L"s = '" + std::wstring(max - 11, L'a') + L"'";
    console->GetCommandLine()->SetWideText(line);
    console->GetCommandLine()->SetCursorPosition(5);
    Kavo::SetClipboardText(L"0123456789");
    WithKey(KeyCode::Control, KeyCode::V);
    EXPECT_EQ(L"s = '01234" + line.substr(5), Line());
    EXPECT_EQ(10, Cursor());
    WithKey(KeyCode::Control, KeyCode::V);
    Type(L'x');
    EXPECT_EQ(L"s = '01234" + line.substr(5), Line()) << "a full line takes nothing more";
    EXPECT_EQ(10, Cursor());

    RunLua("qxjFoo = 1");
    for (const std::size_t room : {std::size_t(5), std::size_t(4)})
    {
        // "qx" typed before the filler; completing it adds "jFoo" and a space at the end.
        const std::wstring filler = L" " + std::wstring(max - room - 3, L'b');
        console->GetCommandLine()->SetWideText(filler);
        console->GetCommandLine()->SetCursorPosition(0);
        TypeText(L"qx");
        ASSERT_EQ(console->GetSuggestionRows(), Kavo::ConsoleText::Words{"qxjFoo"});
        Key(KeyCode::Tab);
        if (room == 5)
            EXPECT_EQ(L"qxjFoo" + filler + L" ", Line());
        else
            EXPECT_EQ(L"qx" + filler, Line());
        EXPECT_LE(Line().size(), max);
    }
    RunLua("qxjFoo = nil");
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

// Operators on handles whose target is gone, typed into the console: each line prints the pcall's
// answer (false and the handle's error) or reports its error, once, and the game goes on.
TEST_F(ConsoleTest, OperatorsOnAStaleHandleGiveARowAndTheGameGoesOn)
{
    Toggle();
    Enter(L"o = CreateObject() t = o:AddComponent('Kavo::Components::Transform', 'T') o:RemoveComponent('T') "
          L"Print(select('#', pcall(tostring, t)) .. ' ' .. select(2, pcall(tostring, t)))");
    EXPECT_EQ(L"2 Kavo::Components::Transform is not attached", Output().back());
    Enter(L"Print(pcall(function() return t == o:AddComponent('Kavo::Components::Transform', 'T2') end))");
    EXPECT_EQ(L"false", Output().back());
    const auto errorRows = [this] {
        const std::vector<std::wstring> lines = Output();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::wstring& line) { return line.find(L"Lua run-time error") != std::wstring::npos; });
    };
    const auto before = errorRows();
    Enter(L"Print(t)");
    EXPECT_EQ(before + 1, errorRows());
    EXPECT_TRUE(OutputHas(L"Lua run-time error: Kavo::Components::Transform is not attached"));
    RunLua("o, t = nil, nil");
    game.Update(0.02f);
    Enter(L"Print(6 * 7)");
    EXPECT_EQ(L"42", Output().back());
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
