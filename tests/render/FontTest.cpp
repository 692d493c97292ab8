/*
 * Checks how a Font is built from a .fnt descriptor and its page textures, and what it hands out
 * when either is absent, damaged or absurd. Each test mounts its files into the fixture's
 * `storage` before constructing a Font, because the constructor already loads. Tests that expect
 * messages also create the LogCapture before that font. Glyphs are then read through GetCharacter,
 * which returns doubled metrics, while the extra glyph table keeps the descriptor's own numbers.
 */
#include "Kavo/render/Font.h"
#include "Kavo/render/Sprite.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{

using Kavo::Font;
using Kavo::IntRect;

using FontTest = KavoTest::TextureServicesFixture;

// What GetCharacter should return for one code: the cell is in texture pixels, the other numbers
// are already doubled.
struct GlyphCase
{
    std::uint16_t code;
    IntRect cell;
    int xOffset;
    int yOffset;
    int advance;
};

TEST_F(FontTest, GlyphsComeFromTheDescriptorWithDoubledMetrics)
{
    MountData();
    Font font("fonts/test");
    EXPECT_EQ(font.GetLineHeight(), 50.0f);
    ASSERT_EQ(font.GetPages().size(), 1u);
    EXPECT_EQ(font.GetPages()[0].GetPath(), "fonts/test_0");
    ASSERT_NE(font.GetPages()[0].GetHandler(), nullptr);

    const GlyphCase cases[] = {
        {65, {0, 0, 2, 2}, -2, 6, 22},
        {66, {2, 1, 2, 1}, 2, 4, 10}, // the later of two entries wins
        {100, {0, 0, 0, 0}, 0, 0, 0}, // inside the table, never defined
        {122, {3, 0, 1, 2}, 0, 2, 8},
    };
    for (const GlyphCase& expected : cases)
    {
        // Holds for 100 as well: a code inside the table counts as present even when the
        // descriptor never defined it, and gives an empty cell with no advance.
        ASSERT_TRUE(font.HasCharacter(expected.code));
        Kavo::IFont::Glyph glyph = font.GetCharacter(expected.code);
        ASSERT_NE(glyph.sprite, nullptr);
        EXPECT_EQ(glyph.sprite->GetTextureRect(), expected.cell) << expected.code;
        EXPECT_EQ(glyph.sprite->GetTexture().GetHandler(), font.GetPages()[0].GetHandler());
        EXPECT_EQ(glyph.xOffset, expected.xOffset) << expected.code;
        EXPECT_EQ(glyph.yOffset, expected.yOffset) << expected.code;
        EXPECT_EQ(glyph.advance, expected.advance) << expected.code;
        EXPECT_EQ(glyph.color, Kavo::Color(0, 0, 0, 0));
    }
    EXPECT_FALSE(font.HasCharacter(123));
    // The table is indexed by code and ends after the highest one it holds: 122 + 1 = 123.
    EXPECT_EQ(font.GetGlyphTableSize(), 123u);
    // 70000 does not fit a 16-bit character code, so it is kept apart from the table. Its advance
    // of 9 is odd and therefore not doubled.
    ASSERT_EQ(font.GetExtraGlyphs().count(70000), 1u);
    EXPECT_EQ(font.GetExtraGlyphs().at(70000).xAdvance, 9);
}

TEST_F(FontTest, LoadingAgainGivesTheSameFontAndReleasesTheOldPages)
{
    MountData();
    Font font("fonts/test");
    ASSERT_EQ(KavoTest::MemoryTexture::live, 1);
    font.Load();
    // One live texture before and after: a reload that kept the old page would leave 2.
    EXPECT_EQ(KavoTest::MemoryTexture::live, 1);
    EXPECT_EQ(font.GetGlyphTableSize(), 123u);
    EXPECT_EQ(font.GetLineHeight(), 50.0f);
    ASSERT_NE(font.GetPages()[0].GetHandler(), nullptr);
    EXPECT_EQ(font.GetCharacter(65).advance, 22);
}

// A text asks for characters whatever the font holds: a glyph off the table, or on a page the font
// lacks, must still come back as a harmless sprite.
TEST_F(FontTest, MissingGlyphsPagesAndDescriptorsGiveEmptySprites)
{
    MountData();
    KavoTest::LogCapture log;
    Font font("fonts/test");
    // The glyph for 67 names a page the font lacks: the texture is gone but the advance survives,
    // so the text keeps its spacing.
    Kavo::IFont::Glyph offPage = font.GetCharacter(67);
    EXPECT_EQ(offPage.sprite->GetTexture().GetHandler(), nullptr);
    EXPECT_EQ(offPage.advance, 14);
    // Code 232 lies past the table's 123 entries, so there is not even an advance to return.
    Kavo::IFont::Glyph beyond = font.GetCharacter(' ' + 200);
    EXPECT_EQ(beyond.sprite->GetTexture().GetHandler(), nullptr);
    EXPECT_EQ(beyond.advance, 0);

    Font missing("fonts/none");
    EXPECT_TRUE(log.Contains("Font not loaded: fonts/none.fnt"));
    EXPECT_FALSE(missing.HasCharacter(' '));
    EXPECT_EQ(missing.GetLineHeight(), 0.0f);
    Kavo::IFont::Glyph space = missing.GetCharacter(' ');
    ASSERT_NE(space.sprite, nullptr);
    // Drawing and hit-testing a sprite without a texture must work, since a text does not check
    // for it first.
    space.sprite->Render(Kavo::Vector(10, 10));
    EXPECT_FALSE(space.sprite->TestPoint(Kavo::Vector()));
}

// A descriptor cut short (a download or a copy that ended early) says so, where it ends; one cut
// and closed again says how many characters it lost.
TEST_F(FontTest, ACutDescriptorIsReportedWithWhereItEnds)
{
    // Binary mode keeps line ends untranslated, so positions in the string equal the byte
    // positions in the messages.
    std::ifstream in(std::string(KAVO_TEST_DATA) + "/fonts/test.fnt", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t inChars = whole.find("<char id=\"67\"");
    ASSERT_NE(inChars, std::string::npos);
    const std::string closedEarly = whole.substr(0, inChars) + "</chars></font>";
    struct Case
    {
        std::string bytes;
        std::string row;
    } cases[] = {
        {whole.substr(0, inChars + 10), " of " + std::to_string(inChars + 10) + " (the file is cut or damaged there)"},
        {"<font><common lineHeight=\"3\"", " at byte 27 of 28 (the file is cut or damaged there)"},
        {closedEarly, "Font fonts/Cut.fnt declares 6 characters and holds 3"},
    };
    MountData();
    for (const Case& c : cases)
    {
        KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
        folder.WriteFile("fonts/Cut.fnt", c.bytes);
        // Each pass mounts a new folder with the same file name, so the latest mount has to win
        // for the expected message to appear.
        storage.Mount(folder.Path(), true);
        KavoTest::LogCapture log;
        Font font("fonts/Cut");
        // Exactly one error, so the damage is not reported twice; the checks below also rely on a
        // first row being there.
        ASSERT_EQ(log.ErrorCount(), 1u) << c.row;
        EXPECT_TRUE(log.Contains(c.row)) << log.Rows()[0].message;
        // A descriptor that cannot be parsed leaves the font wholly empty. One that parses but
        // holds too few characters keeps them: the highest is 66, so the table has 67 entries.
        if (c.bytes != closedEarly)
        {
            EXPECT_TRUE(log.Contains("Font fonts/Cut.fnt does not read: ")) << log.Rows()[0].message;
            EXPECT_FALSE(font.HasCharacter(0));
            EXPECT_EQ(font.GetLineHeight(), 0.0f);
            EXPECT_TRUE(font.GetPages().empty());
        }
        else
            EXPECT_EQ(font.GetGlyphTableSize(), 67u) << "what was read stays";
    }
}

// Numbers a descriptor gives are only numbers: none may make the font reserve without bound or
// overflow its metrics.
TEST_F(FontTest, OutlandishNumbersAreBounded)
{
    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    folder.WriteFile("Wild.fnt", "<font><common lineHeight=\"2147483647\" pages=\"2000000000\"/>"
                                 "<chars><char id=\"65\" xoffset=\"2000000000\" yoffset=\"-2147483648\""
                                 " xadvance=\"2147483647\"/></chars></font>");
    storage.Mount(folder.Path(), true);
    KavoTest::LogCapture log;
    Font font("Wild");
    EXPECT_EQ(font.GetPages().size(), 256u);
    EXPECT_TRUE(log.Contains("Font Wild: 2000000000 pages are more than 256"));
    const Kavo::IFont::Glyph glyph = font.GetCharacter(65);
    // Doubling 2000000000 gives 4000000000, beyond the int range, so the result stops at the
    // largest int; the advance does the same, and the y offset stops at the smallest.
    EXPECT_EQ(glyph.xOffset, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int literal, even with a minus
    // in front.
    EXPECT_EQ(glyph.yOffset, -2147483647 - 1);
    EXPECT_EQ(glyph.advance, 2147483647);
}

TEST_F(FontTest, TheEngineFontCoversAsciiAndLatin1)
{
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
    Font font("Fonts/system");
    ASSERT_EQ(font.GetPages().size(), 1u);
    ASSERT_NE(font.GetPages()[0].GetHandler(), nullptr);
    // Both ends of printable ASCII, a letter between them, and two codes from the upper half of
    // Latin-1, including its last, 0xFF.
    for (std::uint16_t code : {std::uint16_t(' '), std::uint16_t('A'), std::uint16_t('~'), std::uint16_t(0xE9),
                               std::uint16_t(0xFF)})
    {
        ASSERT_TRUE(font.HasCharacter(code)) << code;
        EXPECT_GT(font.GetCharacter(code).advance, 0) << code;
    }
    EXPECT_GT(font.GetLineHeight(), 0.0f);
    Kavo::IFont::Glyph a = font.GetCharacter('A');
    EXPECT_GT(a.sprite->GetTextureRect().size.x, 0);
    EXPECT_GT(a.sprite->GetTextureRect().size.y, 0);
}

} // namespace
