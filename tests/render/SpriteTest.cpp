/*
 * Checks the sprite's geometry, colours, blend state, hit test and model keys without reading any
 * pixels. Tests build a sprite over a memory texture or a mounted picture, call its setters or
 * draw methods, and then read its vertices and properties back. Scene positions are halved into
 * render units, while texture rectangles and hot spots are in texels. Sprites made from a model
 * need their XML in the memory package before they are constructed.
 */
#include "Kavo/application/Color.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/resources/ModelManager.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/resources/RecordingPackage.h"

#include <gtest/gtest.h>

namespace
{

using Kavo::IntRect;
using Kavo::IntegerVector;
using Kavo::Sprite;
using Kavo::TextureHandle;
using Kavo::Vector;

// Sprites over memory textures of any size, and models in a memory package.
class SpriteTest : public KavoTest::TextureServicesFixture
{
protected:
    SpriteTest()
    {
        // The base class and the members are already built when this body runs, so the global
        // pointer refers to a live manager. The destructor clears it before the manager goes away.
        Kavo::GetDataServices().modelManager = &models;
        storage.MovePackage(modelPackage, 0);
    }
    ~SpriteTest() override { Kavo::GetDataServices().modelManager = nullptr; }

    // An opaque texture of that size entered under a name of its own.
    static TextureHandle MakeTexture(int width, int height)
    {
        auto* texture = new KavoTest::MemoryTexture(IntegerVector(width, height), Kavo::RenderTexture::RGBA32, 32);
        return TextureHandle(texture);
    }

    // Returns the corners as the last draw call left them, in the order top left, top right,
    // bottom right, bottom left for an unrotated sprite.
    static std::vector<Vector> Positions(const Sprite& sprite)
    {
        std::vector<Vector> positions;
        for (const auto& vertex : sprite.GetVertices())
            positions.push_back(vertex.position);
        return positions;
    }

    // Fractions of the texture size, in the same corner order as Positions.
    static std::vector<Vector> TexCoords(const Sprite& sprite)
    {
        std::vector<Vector> coordinates;
        for (const auto& vertex : sprite.GetVertices())
            coordinates.push_back(vertex.tex);
        return coordinates;
    }

    Kavo::ModelManager models;
    boost::shared_ptr<KavoTest::RecordingPackage> modelPackage = boost::make_shared<KavoTest::RecordingPackage>();
};

TEST_F(SpriteTest, ATextureSpriteShowsTheWholeTextureCentredOnItsPosition)
{
    Sprite sprite(MakeTexture(64, 32));
    EXPECT_EQ(sprite.GetTextureRect(), IntRect(0, 0, 64, 32));
    EXPECT_EQ(sprite.GetHotSpot(), Vector(32, 16));
    for (int i = 0; i < Sprite::VertexCount; ++i)
        EXPECT_EQ(sprite.GetColor(i), 0xFFFFFFFFu);
    EXPECT_EQ(TexCoords(sprite), (std::vector<Vector>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(sprite.GetColorBlendMode(), Sprite::COLOR_MUL);
    EXPECT_EQ(sprite.GetAlphaBlendMode(), Sprite::ALPHA_BLEND);
    EXPECT_EQ(sprite.GetBlendFlags(), 2);

    // Scene (100, 100) is render (50, 50). Less the hot spot (32, 16) that gives the top left (18,
    // 34), and adding the size 64 x 32 gives (82, 66).
    sprite.Render(Vector(100, 100));
    EXPECT_EQ(Positions(sprite), (std::vector<Vector>{{18, 34}, {82, 34}, {82, 66}, {18, 66}}));
}

TEST_F(SpriteTest, DrawsPlaceTheCornersInRenderUnits)
{
    Sprite sprite(MakeTexture(4, 2));
    sprite.RenderStretch(Vector(10, 20), Vector(30, 60));
    EXPECT_EQ(Positions(sprite), (std::vector<Vector>{{5, 10}, {15, 10}, {15, 30}, {5, 30}}));
    sprite.Render4V(Vector(2, 2), Vector(4, 2), Vector(4, 6), Vector(0, 6));
    EXPECT_EQ(Positions(sprite), (std::vector<Vector>{{1, 1}, {2, 1}, {2, 3}, {0, 3}}));

    // Rotated by a quarter turn about the hot spot (2, 1), then scaled by 2 on x.
    sprite.Render(Vector(20, 20), Vector(), 1.5707964f, Kavo::Scale(2, 1), 1.0f);
    const std::vector<Vector> rotated = Positions(sprite);
    const std::vector<Vector> expected = {{12, 8}, {12, 12}, {8, 12}, {8, 8}};
    for (int i = 0; i < 4; ++i)
    {
        // The angle is a rounded quarter turn, so the corners can't be expected to match exactly.
        EXPECT_NEAR(rotated[i].x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(rotated[i].y, expected[i].y, 1e-4) << i;
    }

    // The negative corners tell the rounding rules apart: adding a half and taking the floor would
    // give -1 and 0 where -2 and -1 are expected.
    sprite.SetForceIntegralPositioning(true);
    sprite.Render(Vector(1, 1));
    // Corners (-1.5, -0.5) and (2.5, 1.5), halves rounded away from zero.
    EXPECT_EQ(Positions(sprite), (std::vector<Vector>{{-2, -1}, {3, -1}, {3, 2}, {-2, 2}}));
}

TEST_F(SpriteTest, SetTextureKeepsThePixelPositionOfEachCorner)
{
    // The rectangle is x, y, width and height, so its corners are at 16 / 64 = 0.25 and 48 / 64 =
    // 0.75 across.
    Sprite sprite(MakeTexture(64, 32), IntRect(16, 8, 32, 16));
    const std::vector<Vector> before = TexCoords(sprite);
    sprite.SetTexture(MakeTexture(64, 32));
    EXPECT_EQ(TexCoords(sprite), before);
    sprite.SetTexture(MakeTexture(128, 64));
    // On a texture twice as large the same texels are at 16 / 128 = 0.125 and 48 / 128 = 0.375, so
    // the fractions change while the rectangle stays.
    EXPECT_EQ(TexCoords(sprite), (std::vector<Vector>{{0.125f, 0.125f}, {0.375f, 0.125f}, {0.375f, 0.375f},
                                                      {0.125f, 0.375f}}));
    EXPECT_EQ(sprite.GetTextureRect(), IntRect(16, 8, 32, 16));
}

TEST_F(SpriteTest, HotSpotLayouts)
{
    struct Case
    {
        Sprite::LayoutX x;
        Sprite::LayoutY y;
        Vector expected;
    };
    // Right and bottom mean the last texel, 7 - 1 = 6 and 10 - 1 = 9, and the centre of an odd
    // width is rounded down, 7 / 2 = 3. A layout value outside the enumeration leaves its axis
    // alone and still lets the other one be set.
    const Case cases[] = {{Sprite::HL_CENTER, Sprite::VL_BOTTOM, {3, 9}},
                          {Sprite::HL_LEFT, Sprite::VL_TOP, {0, 0}},
                          {Sprite::HL_RIGHT, Sprite::VL_MIDDLE, {6, 5}},
                          {static_cast<Sprite::LayoutX>(7), Sprite::VL_TOP, {-1, 0}}};
    for (const Case& c : cases)
    {
        Sprite sprite(MakeTexture(7, 10));
        // Starts from a value no valid layout gives, so an axis that wasn't set shows up as -1.
        sprite.SetHotSpot(Vector(-1, -1));
        sprite.SetHotSpot(c.x, c.y);
        EXPECT_EQ(sprite.GetHotSpot(), c.expected) << c.x << ", " << c.y;
    }
}

TEST_F(SpriteTest, BlendFlagsFollowTheModes)
{
    struct Case
    {
        Sprite::ColorBlendMode color;
        Sprite::AlphaBlendMode alpha;
        int flags;
        Kavo::BlendFactor::Type destination;
    };
    // Bit 0 is set when the colour mode isn't COLOR_MUL and bit 1 when the alpha mode is
    // ALPHA_BLEND. In these rows just the value 2 selects InvSrcAlpha, and the others add to the
    // background.
    const Case cases[] = {{Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 2, Kavo::BlendFactor::InvSrcAlpha},
                          {Sprite::COLOR_MUL, Sprite::ALPHA_ADD, 0, Kavo::BlendFactor::One},
                          {Sprite::UNKNOWN, Sprite::ALPHA_BLEND, 3, Kavo::BlendFactor::One},
                          {Sprite::COLOR_ADD, Sprite::ALPHA_ADD, 1, Kavo::BlendFactor::One}};
    for (const Case& c : cases)
    {
        Sprite sprite(MakeTexture(2, 2));
        sprite.SetColorBlendMode(c.color);
        sprite.SetAlphaBlendMode(c.alpha);
        EXPECT_EQ(sprite.GetBlendFlags(), c.flags);
        EXPECT_EQ(sprite.GetDestinationBlend(), c.destination);
    }
    Sprite sprite(MakeTexture(2, 2));
    // 6 has the same two low bits as 2, and the extra bit doesn't change the blend factor.
    sprite.SetBlendFlags(6);
    EXPECT_EQ(sprite.GetDestinationBlend(), Kavo::BlendFactor::InvSrcAlpha);
}

TEST_F(SpriteTest, VertexColoursOutsideTheFourCornersAreIgnored)
{
    Sprite sprite(MakeTexture(2, 2));
    sprite.SetColorTo(0x80112233u, 2);
    sprite.SetColorTo(Kavo::Color(255, 1, 2, 3), 0);
    // Just below the range, just above it, and far outside. A write there is dropped and a read
    // gives 0, and the checks after the loop show that the real corners kept their values.
    for (int index : {-1, 4, 1000})
    {
        sprite.SetColorTo(0x12345678u, index);
        EXPECT_EQ(sprite.GetColor(index), 0u);
    }
    EXPECT_EQ(sprite.GetColor(0), 0xFF010203u);
    EXPECT_EQ(sprite.GetColor(1), 0xFFFFFFFFu);
    EXPECT_EQ(sprite.GetColor(2), 0x80112233u);
    // Components of 1 leave the colour as it was, so here they work as factors of one and not as 1
    // / 255.
    sprite.SetColorBy(Kavo::Color(1, 1, 1, 1));
    EXPECT_EQ(sprite.GetColor(2), 0x80112233u);
}

// The fixture's pixel (1, 1) is transparent; the hot spot is (2, 1); points are scene units.
TEST_F(SpriteTest, TestPointHitsOpaquePixelsOnly)
{
    MountData("textures");
    Sprite sprite{TextureHandle("rgba")};
    // The point is halved and the hot spot added: (-3, 1) becomes (-1.5, 0.5), then (0.5, 1.5),
    // which is in pixel (0, 1).
    EXPECT_TRUE(sprite.TestPoint(Vector(-3, 1)));  // pixel (0, 1)
    EXPECT_FALSE(sprite.TestPoint(Vector(-1, 1))); // pixel (1, 1)
    EXPECT_TRUE(sprite.TestPoint(Vector(3, -1))); // pixel (3, 0)
    // Becomes x = 2 + 2 = 4, which is already outside, as the right edge of a width of 4 is
    // exclusive.
    EXPECT_FALSE(sprite.TestPoint(Vector(4, 0)));  // right of the rectangle
    // Becomes x = -2.5 + 2 = -0.5. Cutting that off towards zero would wrongly hit column 0.
    EXPECT_FALSE(sprite.TestPoint(Vector(-5, 0))); // left of it

    // Making the first corner transparent is enough to stop a hit on a pixel that was hit above.
    sprite.SetColorTo(0x00FFFFFFu, 0);
    EXPECT_FALSE(sprite.TestPoint(Vector(-3, 1))) << "an invisible sprite is never hit";
}

TEST_F(SpriteTest, ASpriteWhoseTextureDidNotLoadIsSafe)
{
    Sprite sprite{TextureHandle("Missing")};
    EXPECT_EQ(sprite.GetTextureRect(), IntRect(0, 0, 0, 0));
    EXPECT_EQ(sprite.GetTextureSize(), IntegerVector(0, 0));
    // With a texture size of 0 the coordinates are plain zeros and not the result of a division by
    // zero.
    EXPECT_EQ(TexCoords(sprite), (std::vector<Vector>{{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    EXPECT_FALSE(sprite.TestPoint(Vector()));
    sprite.Render(Vector(10, 10));
    // The sprite can still be given a texture later. Four of eight texels then put the bottom
    // right corner at 0.5.
    sprite.SetTexture(MakeTexture(8, 8));
    sprite.SetTextureRect(IntRect(0, 0, 4, 4));
    EXPECT_EQ(TexCoords(sprite)[2], Vector(0.5f, 0.5f));
}

TEST_F(SpriteTest, ModelKeysAreReadAndWrittenBack)
{
    MountData("textures");
    // Y and HotY are left out to show their defaults: Y is 0, and HotY is half the height of 1,
    // kept as 0.5 without rounding.
    modelPackage->Put("Sprites/Cell.xml", "<Model Texture=\"rgba\" X=\"1\" SizeX=\"2\" SizeY=\"1\" Color=\"0x80FF0000\" "
                                          "AlphaBlendMode=\"1\" BlendMode=\"2\" HotX=\"0\"/>");
    Sprite cell("Sprites/Cell");
    EXPECT_EQ(cell.GetTextureRect(), IntRect(1, 0, 2, 1));
    EXPECT_EQ(cell.GetColor(3), 0x80FF0000u);
    // AlphaBlendMode 1 and BlendMode 2 are both given, and BlendMode decides.
    EXPECT_EQ(cell.GetBlendFlags(), 2) << "the flags from the key win";
    EXPECT_EQ(cell.GetDestinationBlend(), Kavo::BlendFactor::InvSrcAlpha);
    EXPECT_EQ(cell.GetHotSpot(), Vector(0, 0.5f));

    modelPackage->Put("Sprites/Whole.xml", "<Model Texture=\"rgba\"/>");
    Sprite whole("Sprites/Whole");
    whole.SetHotSpot(Vector(1, 1));
    // PushData leaves out values that equal their defaults. The picture is 4 x 2, so HotX 1
    // differs from the default 2 and is written, while HotY 1 doesn't differ.
    whole.PushData();
    const Kavo::DataStorage& written = whole.GetModel().GetData();
    EXPECT_FALSE(written.Has("SizeX"));
    EXPECT_FALSE(written.Has("SizeY"));
    EXPECT_EQ(written.Get("HotX"), "1");
    EXPECT_FALSE(written.Has("HotY")) << "1 is half the height";
    EXPECT_FALSE(written.Has("BlendMode"));

    cell.SetTextureRect(IntRect(2, 1, 2, 1));
    cell.PushData();
    // A second sprite made from the same name sees the pushed rectangle, so pushing affects
    // sprites created later from that model.
    Sprite reread("Sprites/Cell");
    EXPECT_EQ(reread.GetTextureRect(), IntRect(2, 1, 2, 1));
    EXPECT_EQ(cell.GetModel().GetData().Get("Color"), "0x80FF0000");
}

} // namespace
