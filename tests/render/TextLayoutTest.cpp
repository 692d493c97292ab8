/*
 * Checks how a text's string becomes rows of placed, coloured character objects. A typical test
 * makes a text through the shared fixture, changes it with setters and reads the outcome back
 * through RowsOf or PlacedCharacters. Many tests run over a table of cases and print the source
 * text or a label when one fails. The order of setter calls matters: some setters build the
 * characters anew, while others change the present ones or take effect at the next layout. Later
 * tests cover the character bound, heap use and characters taken away from outside.
 */
#include "Kavo/application/StringHelpers.h"
#include "tests/render/TextTestSupport.h"
#include "tests/support/AllocationWatch.h"

#include <gtest/gtest.h>

namespace
{

using Kavo::Text;
using Kavo::Vector;
using KavoTest::PlacedCharacters;
using KavoTest::RowsOf;
using TextLayoutTest = KavoTest::TextFixture;

// A text and the rows it should be laid out in. An empty row counts as an entry, so an empty text
// is expected to give one empty row.
struct RowsCase
{
    // The literals write the backslash twice, so the text holds a backslash and an "n". That pair
    // ends a row, while a lone backslash at the end is drawn.
    const wchar_t* text;
    // With 0 the words do not wrap. With 100, "AAAAAA " takes 70 and the 50 of "BBBBB" would make
    // 120, so the second word moves to the next row.
    float boxWidth;
    std::vector<std::wstring> rows;
};

// Every glyph but "W" advances 10; the box is (width, 0), left and top aligned.
TEST_F(TextLayoutTest, TextsBreakIntoRows)
{
    // Ten "A" fill a width of 100 exactly. The space after them no longer fits and is dropped, so
    // "B" starts the next row without a blank before it.
    const RowsCase cases[] = {
        {L"", 0, {L""}},
        {L"A\\nB", 0, {L"A", L"B"}},
        {L"AB\\n\\nC", 0, {L"AB", L"", L"C"}},
        {L"A\\", 0, {L"A\\"}},
        {L"AAAAAA BBBBB", 0, {L"AAAAAA BBBBB"}},
        // The space after the first word fits and stays at the end of its row.
        {L"AAAAAA BBBBB", 100, {L"AAAAAA ", L"BBBBB"}},
        {L"AAAAAAAAAA B", 100, {L"AAAAAAAAAA", L"B"}},
        {L"WWWWW AA", 100, {L"WWWWW", L"AA"}},
        // A word wider than the box: alone on its row, after an empty one; a space after it drops.
        {L"AAAAAAAAAAAA ", 100, {L"", L"AAAAAAAAAAAA", L""}},
        {L"AAAAAAAAAAAA", 100, {L"AAAAAAAAAAAA"}},
        {L"AB AAAAAAAAAAAA", 100, {L"AB ", L"AAAAAAAAAAAA"}},
        // Codes the font lacks take no room, also those beyond 16 bits (U+10041 is not "A").
        {L"A\u00E9B", 0, {L"AB"}},
        {L"A\U00010041B", 0, {L"AB"}},
    };
    for (const RowsCase& expected : cases)
    {
        TextPtr text = MakeFixtureText(expected.text, expected.boxWidth);
        EXPECT_EQ(RowsOf(*text), expected.rows) << Kavo::WideToUtf8(expected.text);
    }
}

// A tag that is not understood leaves its "]" behind as a drawn character, while a char tag with
// an unusable number draws nothing. 65601 is 65536 + 65: cut to 16 bits it would draw an "A" and
// the row would read "AA".
TEST_F(TextLayoutTest, MarkupDrawsCharactersAndUnknownTagsAndSurvivesBrokenTags)
{
    const RowsCase cases[] = {
        {L"[custom char=65/]", 0, {L"A"}},
        {L"x[custom  char = 66 /]y", 0, {L"xBy"}},
        {L"[custom char=x/]", 0, {L"]"}},
        {L"[custom char=99999999999999999999/]A", 0, {L"A"}},
        {L"[custom char=-5/]A", 0, {L"A"}},
        {L"[custom char=65601/]A", 0, {L"A"}},
        {L"[unknown]", 0, {L"]"}},
        {L"a[custom color=0xFF00FF00]b[/custom]c", 0, {L"abc"}},
        // A "[" without a later "]" is an ordinary character, and so is the rest after it.
        {L"A[B", 0, {L"A[B"}},
        {L"[", 0, {L"["}},
        {L"[custom color=0xFF00FF00", 0, {L"[custom color=0xFF00FF00"}},
        {L"A[/custom][/custom]B", 0, {L"AB"}},
        {L"[custom color=zz]A", 0, {L"A"}},
    };
    for (const RowsCase& expected : cases)
    {
        TextPtr text = MakeFixtureText(expected.text, expected.boxWidth);
        EXPECT_EQ(RowsOf(*text), expected.rows) << Kavo::WideToUtf8(expected.text);
    }
}

TEST_F(TextLayoutTest, IgnoredMarkupIsDrawnAsWritten)
{
    TextPtr text = MakeText("Font=\"fonts/fixture\" HorizontalAlignment=\"0\" VerticalAlignment=\"0\"");
    // Set before the text, because this switch does not lay the characters out again by itself; it
    // takes effect when SetWideText builds the next layout.
    text->SetIgnoreCustomModifiers(true);
    text->SetWideText(L"[custom char=65/][/custom]");
    EXPECT_EQ(RowsOf(*text), std::vector<std::wstring>{L"[custom char=65/][/custom]"});
}

struct ColorsCase
{
    const wchar_t* text;
    // One entry for each placed character in text order. Spaces count too, so "a b" needs three
    // entries, but the tags themselves add none.
    std::vector<std::uint32_t> colors;
};

// Colours behave like a stack: red opens, blue covers it for "b", the first closing tag brings red
// back for "c" and the second brings white back for "d". A closing tag with nothing open changes
// nothing, and a tag left open holds to the end of the text.
TEST_F(TextLayoutTest, ColourTagsNestAndExtraClosingTagsKeepTheTextColour)
{
    const std::uint32_t white = 0xFFFFFFFF, green = 0xFF00FF00, red = 0xFFFF0000, blue = 0xFF0000FF;
    const ColorsCase cases[] = {
        {L"[custom color=0xFF00FF00]ab[/custom]c", {green, green, white}},
        {L"[custom color = 0xFF00FF00 ]a", {green}},
        {L"[custom color=0xFFFF0000]a[custom color=0xFF0000FF]b[/custom]c[/custom]d", {red, blue, red, white}},
        {L"[/custom][/custom]a[custom color=0xFF0000FF]b", {white, blue}},
        {L"[custom color=0xFF00FF00]a b", {green, green, green}},
        // A value that is no colour keeps the colour around it until its own closing tag.
        {L"[custom color=0xFFFF0000][custom color=zz]a[/custom]b[/custom]c", {red, red, white}},
        {L"[custom color=0xFFFF0000]a[custom char=66/]", {red, red}},
    };
    for (const ColorsCase& expected : cases)
    {
        TextPtr text = MakeFixtureText(expected.text);
        std::vector<std::uint32_t> colors;
        for (const KavoTest::Placed& character : PlacedCharacters(*text))
            colors.push_back(character.color);
        EXPECT_EQ(colors, expected.colors) << Kavo::WideToUtf8(expected.text);
    }
    // The value takes the "]" along, as the scan pattern reads at most ten characters up to a blank.
    EXPECT_TRUE(log.Contains("\"zz]\" in the tag \"[custom color=zz]\" is not a colour"));
}

TEST_F(TextLayoutTest, ALayoutWritesOneRowForAllItsBadColourTags)
{
    std::wstring many;
    // The values run from "zz0" to "zz6", so the tags differ among themselves. The row names the
    // first bad tag and counts the other 499.
    for (int tag = 0; tag < 500; ++tag)
        many += L"[custom color=zz" + std::to_wstring(tag % 7) + L"]a[/custom]";
    // The difference is checked, so rows logged before this layout do not disturb the result.
    const std::size_t before = log.ErrorCount();
    TextPtr text = MakeFixtureText(many);
    EXPECT_EQ(log.ErrorCount() - before, 1u);
    EXPECT_TRUE(log.Contains("\"zz0]\" in the tag \"[custom color=zz0]\" is not a colour (nor are 499 more colour "
                             "tags of this layout)"));
}

TEST_F(TextLayoutTest, TrackingOffsetsAndTheTextSize)
{
    TextPtr text = MakeFixtureText(L"AAA");
    text->SetTracking(2);
    // Tracking is added after the last character as well: 3 * (10 + 2) = 36.
    EXPECT_EQ(text->GetTextSize(), Vector(36, 50));
    std::vector<float> xs;
    for (const KavoTest::Placed& character : PlacedCharacters(*text))
        xs.push_back(character.corner.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 12, 24}));

    text->SetWideText(L"A^");
    const std::vector<KavoTest::Placed> placed = PlacedCharacters(*text);
    ASSERT_EQ(placed.size(), 2u);
    // The "A" moves the pen to 10 + 2 = 12, as the tracking set above outlives the change of text.
    // The glyph's own offset of (2, 4) is then added to that position.
    EXPECT_EQ(placed[1].corner, Vector(12 + 2, 4));
    EXPECT_TRUE(text->GetCharacter(1)->GetSprite()->GetForceIntegralPositioning());
}

struct AlignmentCase
{
    Text::HorizontalAlignment horizontal;
    Text::VerticalAlignment vertical;
    // Expected corner of the row's first character, relative to the text's origin.
    Vector firstRow;
    Vector secondRow;
};

// Rows of 60 and 50, line height 50, spacing 10, box height 100: 110 high in all.
TEST_F(TextLayoutTest, RowsAlignAroundTheOrigin)
{
    // The height is 50 + 10 + 50 = 110, with spacing between the rows but not below the last.
    // Middle starts at -110 / 2 = -55 and the second row lies 60 lower, at 5. Bottom puts the top
    // of the last row at 0 and the first row 60 above it. Right and centre use the width of the
    // row itself, so rows of 60 and 50 start at -30 and -25 when centred.
    const AlignmentCase cases[] = {
        {Text::ALIGN_LEFT, Text::ALIGN_TOP, {0, 0}, {0, 60}},
        {Text::ALIGN_RIGHT, Text::ALIGN_TOP, {-60, 0}, {-50, 60}},
        {Text::ALIGN_CENTER, Text::ALIGN_MIDDLE, {-30, -55}, {-25, 5}},
        {Text::ALIGN_LEFT, Text::ALIGN_BOTTOM, {0, -60}, {0, 0}},
        // Values outside the enumerations count as left and top.
        {Text::HorizontalAlignment(7), Text::VerticalAlignment(-1), {0, 0}, {0, 60}},
    };
    for (const AlignmentCase& expected : cases)
    {
        TextPtr text = MakeFixtureText(L"AAAAAA\\nBBBBB");
        text->SetSpacing(10);
        text->SetBoxParams(Vector(0, 100));
        text->SetHorizontalAlignment(expected.horizontal);
        text->SetVerticalAlignment(expected.vertical);
        const std::vector<KavoTest::Placed> placed = PlacedCharacters(*text);
        // 6 + 5 characters: the row break makes none, so index 6 is the first of the second row.
        // The assertion stops the test before a shorter list could be indexed.
        ASSERT_EQ(placed.size(), 11u);
        EXPECT_EQ(placed[0].corner, expected.firstRow) << expected.horizontal << "/" << expected.vertical;
        EXPECT_EQ(placed[6].corner, expected.secondRow) << expected.horizontal << "/" << expected.vertical;
        EXPECT_EQ(text->GetTextSize(), Vector(60, 110));
        EXPECT_EQ(text->GetRowsCount(), 2u);
    }
}

// The rows to indent, counted from the top, and the spaces put before each of them. A count beyond
// the rows of the text indents them all, and a negative number of spaces acts like 0.
struct OutliningCase
{
    std::uint32_t rowsOutlined;
    int spaces;
    std::vector<std::wstring> rows;
};

TEST_F(TextLayoutTest, OutlinedRowsStartWithUncolouredSpaces)
{
    const OutliningCase cases[] = {
        {1, 2, {L"  A", L"B", L"C"}},
        {2, 1, {L" A", L" B", L"C"}},
        {5, 1, {L" A", L" B", L" C"}},
        {1, 0, {L"A", L"B", L"C"}},
        {1, -3, {L"A", L"B", L"C"}},
    };
    for (const OutliningCase& expected : cases)
    {
        TextPtr text = MakeFixtureText(L"A\\nB\\nC");
        text->SetOutlining(expected.rowsOutlined, expected.spaces);
        EXPECT_EQ(RowsOf(*text), expected.rows) << expected.rowsOutlined << " rows, " << expected.spaces;
    }
    TextPtr text = MakeFixtureText(L"A");
    text->SetOutlining(1, 2);
    // The two added spaces come first in the character list, so the text's own "A" has index 2.
    // Code that indexes characters has to allow for this shift.
    EXPECT_EQ(PlacedCharacters(*text)[0].color, 0u);
    EXPECT_EQ(PlacedCharacters(*text)[2].color, 0xFFFFFFFFu);
    // The added spaces count towards the width: (2 + 1) * 10.
    EXPECT_EQ(text->GetTextSize().x, 30);
}

// A text is cut at the bound and a layout builds no more characters than it; a cut gives one error
// row, a text at the bound none.
TEST_F(TextLayoutTest, TextsAndLayoutsStopAtTheCharacterBound)
{
    const std::size_t max = Text::MaxCharacters;
    // The bound applies twice, to the stored text and to the characters built from it. In
    // "outlining over" the two letters are kept whole, but max - 1 spaces and 2 letters come to
    // max + 1 characters, so the layout drops one.
    struct Case
    {
        const char* what;
        std::wstring text;
        int outliningSpaces;
        std::size_t kept;
        std::size_t built;
        // Error rows expected in the log, not rows of the text.
        std::size_t rows;
    } cases[] = {
        {"at the bound", std::wstring(max, L'A'), 0, max, max, 0},
        {"one over", std::wstring(max + 1, L'A'), 0, max, max, 1},
        {"outlining over", L"AB", static_cast<int>(max) - 1, 2, max, 1},
        {"brackets without a closing one", std::wstring(max, L'['), 0, max, max, 0},
    };
    for (const Case& c : cases)
    {
        // Starts empty so that the outlining is in place before the text under test arrives, and
        // that text is laid out once with the final settings.
        TextPtr text = MakeFixtureText(L"");
        text->SetOutlining(1, c.outliningSpaces);
        // Hides the fixture's log inside the loop, so that each case counts its own error rows
        // from the single call below.
        KavoTest::LogCapture log;
        text->SetWideText(c.text);
        EXPECT_EQ(text->GetWideText().size(), c.kept) << c.what;
        EXPECT_EQ(text->GetCharacterCount(), c.built) << c.what;
        EXPECT_EQ(log.ErrorCount(), c.rows) << c.what;
    }
}

// Player-typed text reaches the layout in whatever font the game uses.
TEST_F(TextLayoutTest, AFontWithoutASpaceLaysSpacesOutAsNothing)
{
    TextPtr text = MakeText("Font=\"fonts/nospace\" HorizontalAlignment=\"0\" VerticalAlignment=\"0\"");
    text->SetOutlining(1, 2);
    text->SetBoxParams(Vector(25, 0));
    text->SetWideText(L"AB CD  E");
    EXPECT_EQ(RowsOf(*text), (std::vector<std::wstring>{L"AB", L"CD", L"E"}));
}

// Appending word after word to a row copied the row for every word: a row of one-letter words at
// the bound made some hundred times the heap traffic of one eighth of it.
TEST_F(TextLayoutTest, LayoutWorkGrowsLinearlyWithTheWordsInAFontWithoutASpace)
{
    // Returns the heap bytes used to lay out the given number of one-letter words, and reports
    // through watched whether the heap was really observed.
    const auto layoutBytes = [this](std::size_t words, bool& watched) {
        TextPtr text = MakeText("Font=\"fonts/nospace\"");
        std::wstring content;
        for (std::size_t n = 0; n < words; ++n)
            content += L"A ";
        // Started after the content is built, so that the test's own string growth is not counted.
        KavoTest::AllocationWatch watch(std::uint64_t(1) << 32);
        text->SetWideText(content);
        watched = watch.IsWatching();
        // A space gives no character in this font, so each "A " counts once. The check also shows
        // that the text was not cut, which would falsify the comparison.
        EXPECT_EQ(text->GetCharacterCount(), words);
        return watch.TotalBytes();
    };
    // Each word takes two characters of text, so half the bound is the largest number of words
    // that stays whole.
    const std::size_t most = Text::MaxCharacters / 2;
    bool watched = false;
    const std::uint64_t eighth = layoutBytes(most / 8, watched);
    const std::uint64_t whole = layoutBytes(most, watched);
    // Without a working watch the byte totals mean nothing, so the ratio is not checked. Both
    // layouts have run by then and their character counts are checked on either path.
    if (!watched)
        GTEST_SKIP() << "the heap is watched under AddressSanitizer only";
    // Eight times the words should cost about eight times the bytes. The factor 12 leaves room for
    // uneven buffer growth, while work growing with the square of the words tends towards 8 * 8 =
    // 64.
    EXPECT_LT(whole, eighth * 12) << eighth << " bytes for " << most / 8 << " words, " << whole << " for " << most;
}

TEST_F(TextLayoutTest, WithoutAFontATextIsEmpty)
{
    // The text looks for its font while it is created, so the game has to be gone during that
    // step. It is put back before the checks, so that the rest of the test and the fixture's
    // clean-up have it again.
    Kavo::SetGame(nullptr);
    TextPtr text = MakeText("Text=\"AB\"");
    Kavo::SetGame(&game);
    EXPECT_EQ(text->GetFont(), nullptr);
    EXPECT_EQ(text->GetCharacterCount(), 0u);
    // A layout without characters still counts one row, although its size is 0 in both directions.
    EXPECT_EQ(text->GetRowsCount(), 1u);
    EXPECT_EQ(text->GetTextSize(), Vector(0, 0));
}

// Which setters lay the characters out again: a new layout makes new character objects.
TEST_F(TextLayoutTest, SettersLayOutAgainWhenTheirValueNeedsIt)
{
    TextPtr text = MakeFixtureText(L"AB");
    // Identity of the first child shows whether a layout took place. The list is null for an empty
    // text, so this needs a text with characters.
    auto firstCharacter = [&] { return text->GetChildren()->front(); };
    // The cases run in order on one text, and each starts from the state the previous one left.
    // The "same" cases read the current value back instead of assuming one. Equal values are
    // skipped for horizontal alignment, tracking and spacing, but not for vertical alignment, box,
    // text or font.
    const struct
    {
        const char* what;
        std::function<void()> change;
        bool relaidOut;
    } cases[] = {
        {"same horizontal alignment", [&] { text->SetHorizontalAlignment(text->GetHorizontalAlignment()); }, false},
        {"other horizontal alignment", [&] { text->SetHorizontalAlignment(Text::ALIGN_RIGHT); }, true},
        {"same vertical alignment", [&] { text->SetVerticalAlignment(text->GetVerticalAlignment()); }, true},
        {"same box", [&] { text->SetBoxParams(text->GetBoxParams()); }, true},
        {"same tracking", [&] { text->SetTracking(text->GetTracking()); }, false},
        {"other tracking", [&] { text->SetTracking(1); }, true},
        {"same spacing", [&] { text->SetSpacing(text->GetSpacing()); }, false},
        {"other spacing", [&] { text->SetSpacing(3); }, true},
        {"same text", [&] { text->SetWideText(text->GetWideText()); }, true},
        {"same font", [&] { text->SetFont("fonts/fixture"); }, true},
        {"outlining", [&] { text->SetOutlining(0, 0); }, true},
        {"ignore mark-up", [&] { text->SetIgnoreCustomModifiers(true); }, false},
        {"colour", [&] { text->SetColor(Kavo::Color(0xFF102030u)); }, false},
    };
    for (const auto& expected : cases)
    {
        // Held, so that a new character cannot take its address.
        const Kavo::ObjectPtr before = firstCharacter();
        expected.change();
        EXPECT_EQ(firstCharacter() != before, expected.relaidOut) << expected.what;
        // A new layout must take the old characters away, or the count would grow to 4.
        EXPECT_EQ(text->GetChildren()->size(), 2u) << expected.what;
    }
    TextPtr empty = MakeFixtureText(L"");
    // An empty text has no child list at all rather than an empty one, so callers have to check
    // for null.
    EXPECT_EQ(empty->GetChildren(), nullptr);
    empty->SetWideText(L"");
    EXPECT_EQ(empty->GetChildren(), nullptr);
}

// These setters write straight into the present characters. SetColor therefore also replaces the
// green that the mark-up gave to "a", until the next layout reads the tag again.
TEST_F(TextLayoutTest, ColourBlendModesAndSwitchesApplyToTheCurrentCharacters)
{
    TextPtr text = MakeFixtureText(L"[custom color=0xFF00FF00]a[/custom]b");
    text->SetColor(Kavo::Color(0xFF102030u));
    text->SetAlphaBlendMode(Kavo::Sprite::ALPHA_ADD);
    text->SetColorBlendMode(Kavo::Sprite::COLOR_ADD);
    text->SetCharactersEnabled(false);
    for (Kavo::Components::Sprite* character : text->GetCharacters())
    {
        EXPECT_EQ(character->GetSprite()->GetColor(3), 0xFF102030u);
        EXPECT_EQ(character->GetSprite()->GetAlphaBlendMode(), Kavo::Sprite::ALPHA_ADD);
        EXPECT_EQ(character->GetSprite()->GetColorBlendMode(), Kavo::Sprite::COLOR_ADD);
        EXPECT_FALSE(character->enabled.Get());
        EXPECT_EQ(character->GetObject().GetParentPointer(), text.get());
        EXPECT_NE(character->GetObject().GetComponent("Transform"), nullptr);
        EXPECT_EQ(character->GetObject().GetComponent("Render"), character);
    }
    // A new layout brings the mark-up colour back, over the text's new colour, and sprite defaults.
    text->SetWideText(text->GetWideText());
    const std::vector<KavoTest::Placed> placed = PlacedCharacters(*text);
    EXPECT_EQ(placed[0].color, 0xFF00FF00u);
    EXPECT_EQ(placed[1].color, 0xFF102030u);
    EXPECT_EQ(text->GetCharacter(0)->GetSprite()->GetAlphaBlendMode(), Kavo::Sprite::ALPHA_BLEND);
    EXPECT_TRUE(text->GetCharacter(0)->enabled.Get());
}

// Scripts can reach the character objects; what they take away leaves nothing dangling.
TEST_F(TextLayoutTest, CharactersThatAScriptTookAwayAreSkipped)
{
    TextPtr text = MakeFixtureText(L"ABC");
    // Fetched while all three characters are still children, since the calls below change the
    // list.
    Kavo::ObjectPtr moved = text->GetChildren()->at(2);
    text->GetChildren()->at(0)->RemoveComponent("Render");
    text->GetChildren()->at(1)->Detach();
    Kavo::ObjectPtr elsewhere = Kavo::CreateEmptyObject();
    moved->AttachTo(elsewhere);

    // The count stays that of the layout. Character 0 has lost its Render component and is left
    // out of GetCharacters, while the detached and the moved one still have theirs and are listed.
    EXPECT_EQ(text->GetCharacterCount(), 3u);
    EXPECT_EQ(text->GetCharacters().size(), 2u);
    EXPECT_EQ(text->GetCharacter(0), nullptr);
    // Both setters walk over the characters and have to cope with the one that has no sprite
    // component.
    text->SetColor(Kavo::Color(0xFF102030u));
    text->SetCharactersEnabled(false);

    text->SetWideText(L"D");
    // A new layout clears away the text's own children but leaves a character that now belongs to
    // another object where it is.
    EXPECT_EQ(moved->GetParentPointer(), elsewhere.get());
    EXPECT_EQ(text->GetChildren()->size(), 1u);
    EXPECT_EQ(RowsOf(*text), std::vector<std::wstring>{L"D"});
}

// Indices start at 0, so with two characters 1 is the last valid index and 2 is the first one
// beyond.
TEST_F(TextLayoutTest, ACharacterIndexBeyondTheCountGivesNullAndAnErrorRow)
{
    TextPtr text = MakeFixtureText(L"AB");
    EXPECT_NE(text->GetCharacter(1), nullptr);
    EXPECT_EQ(text->GetCharacter(2), nullptr);
    EXPECT_TRUE(log.Contains("index 2 is beyond the 2 characters"));
}

} // namespace
