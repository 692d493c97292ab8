/*
 * Checks where sprites and rectangles land on a small screen when they are placed in scene units.
 * One path goes from placed objects through a chain of transforms into a draw and reads the pixels
 * back, another compares the sprite's vertices with corners rotated separately, and the on-screen
 * tests are asked about shapes inside, across and beyond the edges. The expected numbers rest on
 * two scene units per pixel, so a scene length is halved on its way to the screen.
 */
#include "tests/render/SpriteDrawingFixture.h"

#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/RgbNear.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

namespace
{

using Kavo::ObjectPtr;
using Kavo::Sprite;
using Kavo::Vector;
using Kavo::Components::Transform;
using KavoTest::RgbNear;

// A quarter turn in radians. A positive angle takes +x to +y, which points down the screen, so the
// turn looks clockwise.
const float HalfPi = 1.57079632679f;

// Scene units are twice the render units of the fixture's 64 x 48 design (one render unit per pixel).
class TransformedSpriteTest : public KavoTest::SpriteDrawingFixture
{
protected:
    // Position, angle, scale and alpha are relative to the parent, and one scale serves both axes.
    // With a null parent the object stays detached.
    ObjectPtr MakePlaced(const ObjectPtr& parent, const Vector& position, float angle, float scale, float alpha)
    {
        ObjectPtr object = Kavo::CreateEmptyObject();
        if (parent)
            object->AttachTo(parent);
        auto* transform = object->AddComponent<Transform>("Transform");
        transform->SetPosition(position);
        transform->SetAngle(angle);
        transform->SetScale(Kavo::Scale(scale, scale));
        transform->SetAlpha(alpha);
        return object;
    }

    KavoTest::TestGame game;
};

// The parent at scene (64, 48) = render (32, 24), turned a quarter right and doubled; the child
// 8 scene units along the parent's x, at half alpha. The 4 x 4 sprite becomes 8 x 8 pixels
// covering (28..36, 28..36), its left (red) half on top.
TEST_F(TransformedSpriteTest, ASpriteUnderARotatedScaledParentLandsOnItsPixels)
{
    // The child's offset (8, 0) is doubled to 16 and turned to (0, 16), so its centre is scene
    // (64, 64), render (32, 32). Half of the 8-pixel size on each side gives 28..36.
    ObjectPtr parent = MakePlaced(game.GetRootObject(), {64, 48}, HalfPi, 2, 1);
    ObjectPtr child = MakePlaced(parent, {8, 0}, 0, 1, 0.5f);
    Sprite sprite(HalvesTexture());
    std::vector<const Transform*> chain;
    // Two entries are expected, the child's and the parent's transform; the root object adds none.
    Kavo::Components::GetTransformChain(*child->GetTransform(), chain);
    ASSERT_EQ(2u, chain.size());

    const auto pixels = DrawFrame(0xFF000000, [&] { sprite.RenderTransformed(chain); });
    // The chain's alpha is 1 * 0.5, so full red over black gives about 127, 0x7F.
    EXPECT_TRUE(RgbNear(Rgb(pixels, 32, 29), 0x7F0000)) << "red at half alpha";
    EXPECT_TRUE(RgbNear(Rgb(pixels, 29, 29), 0x7F0000));
    EXPECT_TRUE(RgbNear(Rgb(pixels, 32, 34), 0x00007F)) << "blue at half alpha";
    EXPECT_TRUE(RgbNear(Rgb(pixels, 34, 34), 0x00007F));
    // One point beyond each side, then the parent's own centre (32, 24), which would be lit if the
    // child's offset were lost.
    for (auto [x, y] : {std::pair{32, 26}, {32, 37}, {26, 32}, {37, 32}, {32, 24}})
        EXPECT_TRUE(RgbNear(Rgb(pixels, x, y), 0x000000)) << x << ", " << y;
    EXPECT_EQ(0xFFFFFFFFu, sprite.GetColor(0)) << "the alpha factor is undone after the draw";

    // Nearly transparent along the chain: nothing is drawn.
    parent->GetTransform()->SetAlpha(0.005f);
    // The alphas multiply to 0.005 * 0.5 = 0.0025, less than one step of an 8-bit channel.
    const auto faded = DrawFrame(0xFF000000, [&] { sprite.RenderTransformed(chain); });
    EXPECT_TRUE(RgbNear(Rgb(faded, 32, 29), 0x000000));
}

// Each draw turns the quad by the angle the transform has at that moment, also after it changed.
TEST_F(TransformedSpriteTest, EachDrawTurnsTheQuadByTheTransformsCurrentAngle)
{
    ObjectPtr object = MakePlaced(game.GetRootObject(), {0, 0}, 0, 1, 1);
    Transform& transform = *object->GetTransform();
    Sprite sprite(HalvesTexture());
    const std::vector<const Transform*> chain{&transform};
    DrawFrame(0xFF000000, [&] { sprite.RenderTransformed(chain); });
    const auto upright = sprite.GetVertices();
    // Going back to 0 and on to a half turn would expose a sine or cosine kept from an earlier
    // draw; 0.25 is an angle that does not merely swap axes.
    for (float angle : {HalfPi, 0.0f, 2 * HalfPi, -HalfPi, 0.25f})
    {
        transform.SetAngle(angle);
        DrawFrame(0xFF000000, [&] { sprite.RenderTransformed(chain); });
        for (int i = 0; i < Sprite::VertexCount; ++i)
        {
            // Rotates the upright corner, not the one from the previous draw, so each angle is
            // checked by itself. This works because position 0 and scale 1 leave the angle as the
            // sole change.
            const Vector expected = Vector(upright[i].position).Rotate(angle);
            EXPECT_FLOAT_EQ(expected.x, sprite.GetVertices()[i].position.x) << angle << ", corner " << i;
            EXPECT_FLOAT_EQ(expected.y, sprite.GetVertices()[i].position.y) << angle << ", corner " << i;
        }
    }
}

TEST_F(TransformedSpriteTest, ASpriteIsOnScreenByItsTransformedCornersInSceneUnits)
{
    Sprite sprite(HalvesTexture());
    EXPECT_TRUE(sprite.IsOnScreen()) << "before any placement";
    // Scene x 110..126 is render 55..63: inside the 64-unit design width.
    ObjectPtr object = MakePlaced(game.GetRootObject(), {118, 48}, 0, 2, 1);
    Transform& transform = *object->GetTransform();
    // IsOnScreen judges the vertices computed last, so each change of the transform needs an
    // UpdateVertices before the next check.
    sprite.UpdateVertices(transform);
    EXPECT_TRUE(sprite.IsOnScreen());
    transform.SetPosition({140, 48}); // render 66..74
    sprite.UpdateVertices(transform);
    EXPECT_FALSE(sprite.IsOnScreen());
    // At scale 2 the sprite is 16 scene units wide, so centre -7 covers -15..1: a single scene
    // unit reaches into the screen.
    transform.SetAngle(HalfPi);
    transform.SetPosition({-7, -7}); // straddles the top left corner
    sprite.UpdateVertices(transform);
    EXPECT_TRUE(sprite.IsOnScreen());
    transform.SetPosition({48, 200});
    sprite.UpdateVertices(transform);
    EXPECT_FALSE(sprite.IsOnScreen()) << "below";
}

// X and Y are the centre and SizeX and SizeY the full size: X 100 with SizeX 20 spans scene
// 90..110.
Kavo::DataStorage RectangleData(float x, float y, float width, float height)
{
    Kavo::DataStorage data;
    data.Set("X", x);
    data.Set("Y", y);
    data.Set("SizeX", width);
    data.Set("SizeY", height);
    return data;
}

TEST_F(TransformedSpriteTest, ShapesMeasureTheScreenAndDrawOutlinesInRenderUnits)
{
    ObjectPtr object = Kavo::CreateEmptyObject();
    struct Case
    {
        Kavo::DataStorage data;
        bool onScreen;
    };
    const Case cases[] = {
        {RectangleData(100, 40, 20, 10), true},  // render 45..55
        {RectangleData(140, 40, 20, 10), false}, // render 65..75
        {RectangleData(0, 40, 20, 10), true},    // straddles the left edge
        {RectangleData(60, 120, 20, 10), false}, // below: render y 57.5..62.5
    };
    for (const Case& c : cases)
    {
        // Built on the object but not added to it, so each case stands alone.
        Kavo::Components::Rectangle rectangle(*object, c.data);
        EXPECT_EQ(c.onScreen, rectangle.IsOnScreen()) << c.data.GetFloat("X") << ", " << c.data.GetFloat("Y");
    }

    // Scene (20..60, 20..40) is render (10..30, 10..20).
    Kavo::Components::Rectangle outlined(*object, RectangleData(40, 30, 40, 20));
    const auto pixels = DrawFrame(0xFF000000, [&] { outlined.DrawOutline(0xFFFFFFFF); });
    // Looks at the 3 x 3 pixels around a point, since a line on a pixel boundary may light the
    // pixel on either side of it.
    auto litNear = [&](int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (RgbNear(Rgb(pixels, x + dx, y + dy), 0xFFFFFF))
                    return true;
        return false;
    };
    EXPECT_TRUE(litNear(20, 10)) << "top edge";
    EXPECT_TRUE(litNear(10, 15)) << "left edge";
    EXPECT_TRUE(litNear(30, 15)) << "right edge";
    EXPECT_TRUE(litNear(20, 20)) << "bottom edge";
    // The centre is five pixels from the nearest edge, beyond the one-pixel reach of litNear.
    EXPECT_FALSE(litNear(20, 15)) << "inside";
    EXPECT_FALSE(litNear(60, 30)) << "where unconverted scene units would put the right edge";
}

} // namespace
