/*
 * Draws a text object through the game's root and checks by pixel that its glyphs fill their cells
 * in the right colours and vanish when characters are switched off.
 */
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/Text.h"
#include "tests/render/SpriteDrawingFixture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

namespace
{

using Kavo::Vector;

class TextDrawingTest : public KavoTest::SpriteDrawingFixture
{
protected:
    // Constructed before SetUp runs and destroyed before the render system, which belongs to the
    // base class.
    KavoTest::TestGame game;
};

// The layout font's glyphs are white 4 x 8 blocks advancing 5 pixels. Placed at scene (20, 20),
// render (10, 10), "A" covers pixels 10..13 and "B" 15..18, rows 10..17; the mark-up colours "B".
TEST_F(TextDrawingTest, CharactersDrawInTheirCellsAndColours)
{
    models->Put("Texts/Label.xml", "<Model Font=\"fonts/layout\" HorizontalAlignment=\"0\" VerticalAlignment=\"0\" "
                                   "Color=\"0xFFFF0000\" Text=\"A[custom color=0xFF00FF00]B\"/>");
    boost::shared_ptr<Kavo::Text> text = Kavo::CreateObject<Kavo::Text>("Texts/Label");
    text->AddComponent<Kavo::Components::Transform>("Transform")->SetPosition(Vector(20, 20));
    // The frame is drawn by game.Render, so the text has to hang below the root object to appear.
    ASSERT_TRUE(text->AttachTo(game.GetRootObject()));

    const auto pixels = DrawFrame(0xFF000080, [&] { game.Render(); });
    // Opposite corners of both glyphs, then background pixels: left of "A", the gap at column 14,
    // right of "B", above and below.
    const struct
    {
        int x, y;
        std::uint32_t rgb;
    } expected[] = {
        {10, 10, 0xFF0000}, {13, 17, 0xFF0000}, {15, 10, 0x00FF00}, {18, 17, 0x00FF00},
        {9, 12, 0x000080},  {14, 12, 0x000080}, {19, 12, 0x000080}, {12, 9, 0x000080}, {12, 18, 0x000080},
    };
    for (const auto& pixel : expected)
        EXPECT_TRUE(Near(Rgb(pixels, pixel.x, pixel.y), pixel.rgb)) << pixel.x << ", " << pixel.y;

    // Pixel (11, 12) lies inside "A", so it shows the background once the characters are off.
    text->SetCharactersEnabled(false);
    const auto hidden = DrawFrame(0xFF000080, [&] { game.Render(); });
    EXPECT_TRUE(Near(Rgb(hidden, 11, 12), 0x000080));
}

} // namespace
