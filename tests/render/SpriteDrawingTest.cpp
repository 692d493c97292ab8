/*
 * Checks sprites by the pixels they leave in the back buffer: where they land, how a tint
 * multiplies their texels, and how the blend modes mix them with the background. Scene coordinates
 * are twice the render pixels, so draw positions are halved before they are compared. The blend
 * cases run one test body over a table, with a new fixture for each row.
 */
#include "tests/render/SpriteDrawingFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{

using Kavo::RenderTexture;
using Kavo::Sprite;
using Kavo::TextureHandle;
using Kavo::Vector;

class SpriteDrawingTest : public KavoTest::SpriteDrawingFixture
{
};

// The fixture's 4 x 2 picture, tinted cyan: red becomes black, white cyan, and the transparent
// pixel shows the background. The hot spot (2, 1) lands on scene (40, 40), render (20, 20).
TEST_F(SpriteDrawingTest, ASpriteFromAModelDrawsAtItsPlaceInItsColour)
{
    models->Put("Sprites/Box.xml", "<Model Texture=\"textures/rgba\" Color=\"0xFF00FFFF\"/>");
    Sprite sprite("Sprites/Box");
    const auto pixels = DrawFrame(0xFF000080, [&] { sprite.Render(Vector(40, 40)); });
    // The picture's top left is (20, 20) less (2, 1), so it covers columns 18 to 21 and rows 19
    // and 20.
    EXPECT_TRUE(Near(Rgb(pixels, 18, 19), 0x000000));
    EXPECT_TRUE(Near(Rgb(pixels, 19, 19), 0x00FF00));
    EXPECT_TRUE(Near(Rgb(pixels, 20, 19), 0x0000FF));
    EXPECT_TRUE(Near(Rgb(pixels, 21, 19), 0x00FFFF));
    EXPECT_TRUE(Near(Rgb(pixels, 19, 20), 0x000080)) << "transparent texel";
    EXPECT_TRUE(Near(Rgb(pixels, 21, 20), 0x00FF00)) << "yellow tinted cyan";
    // One pixel beyond the left, right, top and bottom edges, which catches a picture that is
    // shifted or too large.
    for (auto [x, y] : {std::pair{17, 19}, {22, 19}, {18, 18}, {18, 21}})
        EXPECT_TRUE(Near(Rgb(pixels, x, y), 0x000080)) << x << ", " << y;
}

struct BlendCase
{
    const char* name;
    Sprite::ColorBlendMode colorMode;
    Sprite::AlphaBlendMode alphaMode;
    float alpha;
    // Red, green and blue as 0xRRGGBB, compared with the tolerance of Near.
    std::uint32_t expected;
};

class SpriteBlending : public SpriteDrawingTest, public ::testing::WithParamInterface<BlendCase>
{
};

// Texels R 200, G 100, B 0 at alpha 128 over a background of 64 in each channel.
TEST_P(SpriteBlending, MixesWithTheBackgroundByItsBlendMode)
{
    const BlendCase& blend = GetParam();
    Sprite sprite(SolidTexture({0, 100, 200, 128}));
    sprite.SetColorBlendMode(blend.colorMode);
    sprite.SetAlphaBlendMode(blend.alphaMode);
    const auto pixels = DrawFrame(0xFF404040, [&] {
        // The 4 x 4 sprite is centred on render (10, 10) and covers 8 to 11 both ways, so (40, 40)
        // must keep the background.
        sprite.Render(Vector(20, 20), Vector(), 0.0f, Kavo::Scale(), blend.alpha);
    });
    EXPECT_TRUE(Near(Rgb(pixels, 10, 10), blend.expected)) << blend.name;
    EXPECT_TRUE(Near(Rgb(pixels, 40, 40), 0x404040)) << blend.name;
    EXPECT_EQ(sprite.GetColor(0), 0xFFFFFFFFu) << "the alpha factor is undone after the draw";
}

// Normal red is (200 * 128 + 64 * 127) / 255 = 132, or 0x84. Additive red keeps the whole
// background: 200 * 128 / 255 + 64 = 164, or 0xA4. Half alpha lowers 128 to 64, giving 98, or
// 0x62.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpriteBlending,
    ::testing::Values(BlendCase{"normal", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 1.0f, 0x845020},
                      BlendCase{"additive alpha", Sprite::COLOR_MUL, Sprite::ALPHA_ADD, 1.0f, 0xA47240},
                      BlendCase{"additive colour", Sprite::COLOR_ADD, Sprite::ALPHA_BLEND, 1.0f, 0xA47240},
                      BlendCase{"half alpha", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 0.5f, 0x62482F},
                      BlendCase{"invisible alpha", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 0.003f, 0x404040}));

} // namespace
