/*
 * Checks the text rules of the console, mostly as tables of inputs and expected results that a
 * loop walks through. Typed lines are split into words and rewritten as calls, words are matched,
 * ranked and completed as suggestions, and printed text is split, wrapped and kept in a bounded
 * list of lines. ConsoleHistory and ConsoleOutput carry state from call to call, so their tests
 * are sequences in which an expected value depends on the calls before it. The history and usage
 * tests work on files in a unique temporary folder.
 */
#include "tests/support/TempFolder.h"

#include "Kavo/application/ConsoleHistory.h"
#include "Kavo/application/ConsoleOutput.h"
#include "Kavo/application/ConsoleText.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/render/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Kavo::ConsoleText;
using Kavo::ConsoleHistory;
using KavoTest::TempFolder;

// A double quote opens a string only at the start of a word. Inside it spaces do not split, and a
// string left open runs to the end of the line. The quotes stay in the words. Two spaces in a row
// enclose an empty word, as in the third case.
TEST(ConsoleCommandLine, SplitsArgumentsKeepingQuotedSpaces)
{
    const struct
    {
        std::string line;
        Words words;
    } cases[] = {
        {"f 1 2", {"f", "1", "2"}},
        {"f \"a b\" c", {"f", "\"a b\"", "c"}},
        {"f  x", {"f", "", "x"}},
        {"f a\"b c\"", {"f", "a\"b", "c\""}}, // a quote after a letter opens nothing
        {"f \"unclosed words", {"f", "\"unclosed words"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitArguments(c.line), c.words) << c.line;
}

// An "=" outside quotes marks an assignment, which is left as typed. In Print "a = b" the sign is
// inside a string, so the line becomes a call, while x=1 after "it's" stands outside and keeps the
// line unchanged. Otherwise the first word becomes the function and the rest its arguments, joined
// by commas.
TEST(ConsoleCommandLine, RunsAssignmentsAndCallsAsTheyStandAndRewritesTheRestAsCalls)
{
    const struct
    {
        std::string line, command;
    } cases[] = {
        {"x = 1", "x = 1"},
        {"f(1)", "f(1)"},
        {"foo", "foo()"},
        {"f 1 2", "f(1, 2)"},
        {"Print \"a b\"", "Print(\"a b\")"},
        {"Print \"a = b\"", "Print(\"a = b\")"},
        // An apostrophe inside a double-quoted string opens no string of its own.
        {"Print \"it's\" x=1", "Print \"it's\" x=1"},
        {"Print \"it's = x\" 2", "Print(\"it's = x\", 2)"},
        {"Print 'a\"=\"b' 2", "Print('a\"=\"b', 2)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeCommand(c.line), c.command) << c.line;
}

// The last position of a word is the running sum of word lengths plus one for each word so far,
// inclusive. Here the sums are 4, 7 and 9, so position 4 still gives "foo", 5 to 7 give "ba", 8
// and 9 give "x", and 10 is past the end and gives -1.
TEST(ConsoleCommandLine, FindsTheWordAtAPosition)
{
    const Words words = {"foo", "ba", "x"};
    const struct
    {
        int position, index;
    } cases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}, {9, 2}, {10, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetWordIndexAt(words, c.position), c.index) << c.position;
    EXPECT_EQ(GetWordIndexAt({}, 0), -1);
}

// Jumps stop just after a separator and at both ends of the line. In this line of 19 characters
// the stops are 0, 5, 15, 17 and 19.
TEST(ConsoleCommandLine, JumpsOverWords)
{
    const std::wstring line = L"game:GetObject(a.b)";
    // The text box has already moved the cursor by one character.
    const struct
    {
        std::size_t from, left, right;
    } cases[] = {{0, 0, 5},   {4, 0, 5},    {5, 5, 15},   {6, 5, 15},
                 {14, 5, 15}, {15, 15, 17}, {17, 17, 19}, {19, 17, 19}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(JumpWordLeft(line, c.from), c.left) << c.from;
        EXPECT_EQ(JumpWordRight(line, c.from), c.right) << c.from;
    }
}

// Each tab becomes four spaces, and "\r\n" counts as one line end, not two. An empty line comes
// out as a single space, including the one after a final line end, so even an empty text gives one
// line. Mark-up passes through untouched.
TEST(ConsoleOutput, SplitsPrintedTextsIntoCleanLines)
{
    const struct
    {
        std::wstring text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"", {L" "}},
        {L"[custom color=0xFFFF0000]red[/custom]", {L"[custom color=0xFFFF0000]red[/custom]"}},
        {L"a\tb", {L"a    b"}},
        {L"Grüße", {L"Grüße"}},
        {L"one\ntwo\r\nthree\rfour", {L"one", L"two", L"three", L"four"}},
        {L"a\n\nb\n", {L"a", L" ", L"b", L" "}},
        // A backslash and "n" is no line end.
        {L"C:\\new", {L"C:\\new"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitPrintedText(c.text), c.lines) << Kavo::WideToUtf8(c.text);
}

// The space at which a row breaks is dropped, and just that one: "abc     de" keeps two spaces on
// each side of the break. A space right after a full row also serves, as in "abcde fg". A word
// longer than a row is cut where the row is full.
TEST(ConsoleOutput, WrapsLinesAtTheLastSpaceThatFits)
{
    // Every character is 10 wide but "W" (30) and "~" (nothing, as a code the font lacks); rows
    // are 50 wide.
    const CharacterWidth widthOf = [](wchar_t c) { return c == L'W' ? 30.0f : c == L'~' ? 0.0f : 10.0f; };
    // Leading spaces are no place to break, so "   abcdefg" is cut inside the word after 50 units.
    // "a W b" shows that widths are summed, not characters counted: 10 + 10 + 30 fills the row.
    const struct
    {
        std::wstring line;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"abcde", {L"abcde"}},
        {L"ab cd ef", {L"ab cd", L"ef"}},
        {L"abcdef", {L"abcde", L"f"}},
        {L"ab cdefgh", {L"ab", L"cdefg", L"h"}},
        {L"abcde fg", {L"abcde", L"fg"}},
        {L"abc     de", {L"abc  ", L"  de"}},
        {L"   abcdefg", {L"   ab", L"cdefg"}},
        {L"a W b", {L"a W", L"b"}},
        {L"~~~~~~~~~~abcde", {L"~~~~~~~~~~abcde"}},
        {L"", {L""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapOutputLine(c.line, 50, widthOf), c.pieces) << Kavo::WideToUtf8(c.line);
    // A character wider than the row stands alone.
    EXPECT_EQ(WrapOutputLine(L"aWb", 20, widthOf), (std::vector<std::wstring>{L"a", L"W", L"b"}));
}

// An opening bracket and a backslash are replaced by a tag holding their character code, 91 and
// 92. A closing bracket alone stays as it is.
TEST(ConsoleOutput, EscapesWhatTextMarkUpWouldTakeAway)
{
    EXPECT_EQ(EscapeMarkUp(L"plain ] text"), L"plain ] text");
    EXPECT_EQ(EscapeMarkUp(L"t[1]"), L"t[custom char=91/]1]");
    EXPECT_EQ(EscapeMarkUp(L"C:\\new"), L"C:[custom char=92/]new");
}

// PasteIntoLine takes the cursor by reference and leaves it behind the last character inserted.
// The result never grows beyond Text::MaxCharacters. In the fifth case the line has max - 1
// characters, so there is room for "x" alone and the cursor goes from 1 to 2; a full line takes
// nothing and its cursor stays.
TEST(ConsolePaste, InsertsWholeCharactersAtTheCursor)
{
    const std::size_t max = Kavo::Text::MaxCharacters;
    const struct
    {
        std::wstring line;
        std::size_t cursor;
        std::wstring pasted, result;
        std::size_t cursorAfter;
    } cases[] = {
        {L"", 0, L"Привет", L"Привет", 6},
        {L"Print('ü')", 7, L"日本", L"Print('日本ü')", 9},
        {L"ab", 1, L"€", L"a€b", 2},
        {L"ab", 9, L"x", L"abx", 3}, // a cursor past the end pastes at the end
        // Near the bound the paste's end is left out, never the line's.
        {std::wstring(max - 2, L'a') + L"b", 1, L"xyz", L"ax" + std::wstring(max - 3, L'a') + L"b", 2},
        {std::wstring(max, L'a'), 0, L"x", std::wstring(max, L'a'), 0},
    };
    for (const auto& c : cases)
    {
        // The call changes its cursor argument, so it gets a copy of the constant table entry.
        std::size_t cursor = c.cursor;
        EXPECT_EQ(PasteIntoLine(c.line, cursor, c.pasted), c.result);
        EXPECT_EQ(cursor, c.cursorAfter);
    }
}

// The typed characters must occur in the candidate in order, whatever their case. The score is the
// number of characters skipped between matches: "gc" meets "GetConsole" at 0 and 3 and skips two.
// Lower is better, and -1 means no match, which is also the answer when nothing has been typed.
TEST(ConsoleSuggestions, MatchesSubsequencesCountingTheGaps)
{
    const struct
    {
        std::string typed, candidate;
        int score;
    } cases[] = {
        {"gc", "GetConsole", 2},
        {"gc", "GetCursor", 2},
        {"cg", "GetConsole", -1},
        {"cg", "GetCursor", -1},
        {"get", "GetGame", 0},
        {"gg", "GetGame", 2},
        {"print", "Print", 0},
        {"x", "Print", -1},
        {"", "Print", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchSuggestion(c.typed, c.candidate), c.score) << c.typed << " in " << c.candidate;
    // The positions are those of the matched characters. Unlike the score, they survive a failed
    // match: "gcx" still reports the two characters found before "x" failed.
    EXPECT_EQ(GetMatchedCharacters("GetConsole", "gc"), (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(GetMatchedCharacters("GetConsole", "gcx"), (std::vector<std::size_t>{0, 3}));
}

// Without usage the order follows the gap scores: "Gc" 0, "GetConsole" and "GetCursor" 2,
// "GameCenter" 3, "Game_c" 4. "Other" does not match and is left out.
TEST(ConsoleSuggestions, RanksUsedSuggestionsByCountThenTheRestByScoreAndText)
{
    const Words candidates = {"GetConsole", "GetCursor", "GameCenter", "Gc", "Game_c", "Other"};
    EXPECT_EQ(RankSuggestions("gc", candidates, {}),
              (Words{"Gc", "GetConsole", "GetCursor", "GameCenter", "Game_c"}));
    // Counts win over scores; equal counts put the later match first.
    const UsageMap usage = {{"GameCenter", 3}, {"GetCursor", 1}, {"GetConsole", 1}, {"Unlisted", 9}};
    // "GameCenter" leads with 3 uses despite its gap of 3, and the two with one use each come in
    // reverse. "Unlisted" has the highest count but is no candidate, so usage alone never adds a
    // suggestion.
    EXPECT_EQ(RankSuggestions("gc", candidates, usage),
              (Words{"GameCenter", "GetCursor", "GetConsole", "Gc", "Game_c"}));
}

// The part after the last separator is replaced by the selection, and the return value is the
// change in length, by which a cursor behind the word would have to move. "getc" to "GetConsole"
// gives 10 - 4 = 6; a shorter selection gives a negative number.
TEST(ConsoleSuggestions, CompletesTheWordAfterItsLastSeparator)
{
    const struct
    {
        std::string word, selection, completed;
        int growth;
    } cases[] = {
        {"ba", "bar", "bar", 1},
        {"getgame():getc", "GetConsole", "getgame():GetConsole", 6},
        {"a.b.c", "Cd", "a.b.Cd", 1},
        {"longword", "l", "l", -7},
    };
    for (const auto& c : cases)
    {
        // CompleteWord edits the word in place, hence the copy.
        std::string word = c.word;
        EXPECT_EQ(CompleteWord(word, c.selection), c.growth) << c.word;
        EXPECT_EQ(word, c.completed);
    }
}

// A cursor inside a word gives the whole word, not just the part before it. Right after a space
// the result is empty, whereas GetWordIndexAt still counts that position to the word before. The
// typed part is what follows the last separator, so it is empty for "a.b.".
TEST(ConsoleSuggestions, TakesTheWordAtTheCursorAndItsTypedPart)
{
    const struct
    {
        std::string line;
        int cursor;
        std::string word, typed;
    } cases[] = {
        {"foo ba", 6, "ba", "ba"},
        {"foo ba", 4, "", ""},
        {"foo ba", 2, "foo", "foo"},
        {"getgame():getc", 14, "getgame():getc", "getc"},
        {"a.b.", 4, "a.b.", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetWordAtCursor(c.line, c.cursor), c.word) << c.line << " at " << c.cursor;
        EXPECT_EQ(GetTypedPart(c.word), c.typed);
    }
}

TEST(ConsoleHistoryFile, KeepsTheLastHundredOnDiskAndTheWholeRunInMemory)
{
    const TempFolder folder = TempFolder::Unique();
    const std::wstring path = folder.WidePath("Dev/ConsoleCommandsHistory.xml");
    ConsoleHistory history(path);
    history.Load();
    EXPECT_TRUE(history.GetCommands().empty());
    for (int i = 0; i < 150; ++i)
        history.Add("Print " + std::to_string(i));

    std::string command;
    // Recall with true steps towards older commands, beginning at the newest, so all 150 must come
    // back although the file keeps fewer.
    for (int i = 149; i >= 0; --i)
    {
        ASSERT_TRUE(history.Recall(true, command));
        EXPECT_EQ(command, "Print " + std::to_string(i));
    }
    ASSERT_TRUE(history.Recall(true, command));
    EXPECT_EQ(command, "Print 149"); // Up wraps round to the newest
    ASSERT_TRUE(history.Recall(false, command));
    EXPECT_EQ(command, "Print 0"); // and Down back to the oldest

    // The first history is still alive and no save was called, so the file must already have been
    // written by the calls above. Of 150 commands the last hundred are numbers 50 to 149.
    ConsoleHistory reloaded(path);
    reloaded.Load();
    ASSERT_EQ(reloaded.GetCommands().size(), 100u);
    EXPECT_EQ(reloaded.GetCommands().front(), "Print 50");
    EXPECT_EQ(reloaded.GetCommands().back(), "Print 149");
    // With nothing recalled yet, stepping down starts at the oldest command.
    ASSERT_TRUE(reloaded.Recall(false, command));
    EXPECT_EQ(command, "Print 50");
}

// The damaged file breaks off inside a closing tag; its readable "x" is not salvaged. A failed
// Recall must leave the caller's string as it was.
TEST(ConsoleHistoryFile, ADamagedOrMissingFileGivesAnEmptyHistory)
{
    const TempFolder folder = TempFolder::Unique();
    folder.WriteFile("bad.xml", "<CommandsHistory><Command>x</Comm");
    for (const char* name : {"bad.xml", "missing.xml"})
    {
        ConsoleHistory history(folder.WidePath(name));
        history.Load();
        EXPECT_TRUE(history.GetCommands().empty()) << name;
        std::string command = "unchanged";
        EXPECT_FALSE(history.Recall(true, command));
        EXPECT_EQ(command, "unchanged");
    }
}

TEST(ConsoleUsageFile, RoundTripsAndSkipsCountsThatAreNotNumbers)
{
    const TempFolder folder = TempFolder::Unique();
    const std::wstring path = folder.WidePath("Dev/ConsoleSuggestionsUsage.xml");
    // The names hold quotes and the characters XML reserves, so they survive only if they are
    // escaped on saving. The last count is the largest 32-bit unsigned value.
    const UsageMap usage = {{"GetGame", 3}, {"\"Dialogs/Info\"", 1}, {"a<&>\"b", 4294967295u}};
    SaveSuggestionUsage(path, usage);
    EXPECT_EQ(LoadSuggestionUsage(path), usage);

    // Bad entries are dropped one by one, and "A" before them survives. "lots" is no number,
    // 99999999999 does not fit in 32 bits, and "D" has no count at all.
    folder.WriteFile("odd.xml", "<SuggestionsUsage><Suggestion UsageCount=\"2\">A</Suggestion>"
                                "<Suggestion UsageCount=\"lots\">B</Suggestion>"
                                "<Suggestion UsageCount=\"99999999999\">C</Suggestion>"
                                "<Suggestion>D</Suggestion></SuggestionsUsage>");
    EXPECT_EQ(LoadSuggestionUsage(folder.WidePath("odd.xml")), (UsageMap{{"A", 2}}));
    EXPECT_TRUE(LoadSuggestionUsage(folder.WidePath("missing.xml")).empty());
}

} // namespace

namespace
{

// Rows are 100 wide and every character 10, so ten characters fit. AddText returns how many lines
// the text became after splitting and wrapping.
TEST(ConsoleOutputLines, ShowsTheLastTenAndKeepsAtMostAHundred)
{
    const CharacterWidth widthOf = [](wchar_t) { return 10.0f; };
    Kavo::ConsoleOutput output;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(output.AddText(L"line " + std::to_wstring(i), 100, widthOf), 1u);
    EXPECT_EQ(output.GetVisibleLines(), (std::vector<std::wstring>{L"line 0", L"line 1", L"line 2"}));
    for (int i = 3; i < 249; ++i)
        output.AddText(L"line " + std::to_wstring(i), 100, widthOf);
    EXPECT_EQ(output.AddText(L"[b]\tx\nlast line that wraps up", 100, widthOf), 4u);
    ASSERT_EQ(output.GetLines().size(), MaxOutputLines);
    EXPECT_EQ(output.GetLines().front(), L"line 153");
    const std::vector<std::wstring> shown = output.GetVisibleLines();
    ASSERT_EQ(shown.size(), VisibleOutputLines);
    EXPECT_EQ(shown.front(), L"line 243");
    EXPECT_EQ(std::vector<std::wstring>(shown.end() - 4, shown.end()),
              (std::vector<std::wstring>{L"[b]    x", L"last line", L"that wraps", L"up"}));

    // A text of more lines than are kept leaves only its own last ones.
    std::wstring many;
    for (int i = 0; i < 150; ++i)
        many += L"row " + std::to_wstring(i) + L"\n";
    // The 150 line ends give 151 lines, the last one blank. The return value counts them all,
    // though just 51 to 150 are kept.
    EXPECT_EQ(output.AddText(many, 100, widthOf), 151u);
    EXPECT_EQ(output.GetLines().front(), L"row 51");
    EXPECT_EQ(output.GetLines().back(), L" ");
}

} // namespace
