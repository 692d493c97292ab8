// The draw list on the device: render order, nested clip rectangles, a Render's own clip and lines,
// read back as pixels. One render unit is one pixel, two scene units one render unit.

#include "tests/render/SpriteDrawingFixture.h"

#include "Kavo/object/Components/Line.h"
#include "Kavo/object/Components/RenderClipping.h"
#include "Kavo/object/Components/RenderOrder.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "tests/support/RgbNear.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Kavo::ObjectPtr;
using Kavo::Rect;
using Kavo::Vector;
using Kavo::Components::RenderClipping;
using Kavo::Components::RenderOrder;
using Kavo::Components::Transform;
using KavoTest::RgbNear;

// Colours are 0xRRGGBB without alpha, the form Box splits into bytes and the pixel checks compare
// against.
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t Blue = 0x0000FF;
constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Yellow = 0xFFFF00;
constexpr std::uint32_t White = 0xFFFFFF;

// Box, ClipTo and Order build a scene under `game`, DrawFrame renders it, and single pixels are
// sampled afterwards. Scene units are halved on the way to the screen, so scene x 64 is pixel
// column 32.
class DrawListDrawingTest : public KavoTest::SpriteDrawingFixture
{
protected:
    // A solid sprite covering the render-unit rectangle (whole pixels) under the parent.
    ObjectPtr Box(const std::string& name, std::uint32_t rgb, const Rect& pixels, const ObjectPtr& parent = nullptr)
    {
        ObjectPtr object = Kavo::CreateEmptyObject();
        object->SetName(name);
        // Boxes under one parent are drawn in the order they were attached unless a RenderOrder
        // moves them, so the order of the Box calls is part of each scene.
        object->AttachTo(parent ? parent : game.GetRootObject());
        // The sum of the corners is twice the centre in render units, which is the centre in scene
        // units: Rect(0, 0, 32, 48) gives (32, 48), render (16, 24).
        auto* transform = object->AddComponent<Transform>("Transform");
        // The 4 x 4 texture's hot spot is its centre; positions are scene units.
        transform->SetPosition((pixels.p1 + pixels.p2));
        // Dividing by the texture's 4 pixels turns a size into a scale: a 32 x 48 box is scaled by
        // 8 and 12.
        const Vector size = pixels.p2 - pixels.p1;
        transform->SetScale(Kavo::Scale(size.x / 4, size.y / 4));
        // Taking the lowest byte first yields blue, green, red, and the casts drop the higher
        // bits: 0xFF0000 becomes {0, 0, 255, 255}.
        const std::array<std::uint8_t, 4> bgra = {std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16),
                                                  255};
        auto* sprite = object->AddComponent<Kavo::Components::Sprite>("Sprite");
        sprite->SetSprite(new Kavo::Sprite(SolidTexture(bgra)));
        return object;
    }

    // Parents the rectangle (scene units, relative to the object) holds no Transform.
    static RenderClipping* ClipTo(const ObjectPtr& object, const Rect& sceneRect)
    {
        auto* clipping = object->AddComponent<RenderClipping>("RenderClipping");
        clipping->SetRect(sceneRect);
        return clipping;
    }

    // Reuses the component if the object has one, so a later call reaches the same RenderOrder and
    // can undo what an earlier call set.
    static RenderOrder* Order(const ObjectPtr& object)
    {
        RenderOrder* order = object->GetRenderOrder();
        return order ? order : object->AddComponent<RenderOrder>("RenderOrder");
    }

    KavoTest::TestGame game;
};

TEST_F(DrawListDrawingTest, RenderOrderAndNestedClipsShowOnThePixels)
{
    // Both boxes cover columns 0 to 31. Bottom is attached later and would paint over Top, so only
    // SetAbove makes Top visible there.
    ObjectPtr top = Box("Top", Blue, Rect(0, 0, 32, 48));
    ObjectPtr bottom = Box("Bottom", Red, Rect(0, 0, 64, 48));
    Order(top)->SetAbove(Order(bottom));

    // An empty group clipping to the right half, an inner group to its lower half.
    ObjectPtr group = Kavo::CreateEmptyObject();
    group->AttachTo(game.GetRootObject());
    // In render units this is columns 32 to 63 and rows 0 to 47; the yellow box fills the whole
    // frame and shows only there.
    ClipTo(group, Rect(64, 0, 128, 96));
    Box("Yellow", Yellow, Rect(0, 0, 64, 48), group);
    ObjectPtr inner = Kavo::CreateEmptyObject();
    inner->AttachTo(group);
    // Starts at render row 24 and reaches far past the frame, so only the outer clip can hold
    // white back at column 32.
    ClipTo(inner, Rect(0, 48, 400, 400));
    Box("White", White, Rect(0, 0, 64, 48), inner);
    // Drawn after the clipped group, where the group's clip does not reach.
    Box("Last", Green, Rect(0, 0, 16, 12));

    const auto pixels = DrawFrame(0xFF000000, [&] { game.Render(); });
    // Samples sit on both sides of the clip edges: (33, 23) and (33, 24) straddle the inner top
    // edge, and (31, 40) is one column left of the outer clip.
    const struct
    {
        int x, y;
        std::uint32_t expected;
        const char* what;
    } samples[] = {
        {24, 30, Blue, "the object placed above is drawn after its target"},
        {8, 4, Green, "clipping is off again after the group"},
        {20, 4, Blue, "next to the unclipped object"},
        {48, 8, Yellow, "the outer clip"},
        {33, 23, Yellow, "inside the outer clip's corner"},
        {48, 40, White, "the intersection of the nested clips"},
        {33, 24, White, "the intersection's corner"},
        {31, 40, Blue, "left of both clips"},
    };
    for (const auto& sample : samples)
        EXPECT_TRUE(RgbNear(Rgb(pixels, sample.x, sample.y), sample.expected))
            << sample.what << " at " << sample.x << ", " << sample.y;

    // Clearing the target restores the attachment order, so the same pixel turns from blue to red.
    Order(top)->SetAbove(nullptr);
    const auto inPlace = DrawFrame(0xFF000000, [&] { game.Render(); });
    EXPECT_TRUE(RgbNear(Rgb(inPlace, 24, 30), Red)) << "back at its place, below the red box";
}

TEST_F(DrawListDrawingTest, ARendersOwnClipIsInSceneUnits)
{
    ObjectPtr object = Box("Clipped", Green, Rect(0, 0, 64, 48));
    // The rectangle is only halved; the box's own scale of 16 x 12 and its position do not enter
    // into it.
    object->GetRender()->SetClip(Rect(8, 8, 40, 24)); // render 4..20 x 4..12
    const auto pixels = DrawFrame(0xFF000000, [&] { game.Render(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 4, 4), Green));
    EXPECT_TRUE(RgbNear(Rgb(pixels, 19, 11), Green));
    // The first four points lie one pixel beyond the left, right, bottom and top edges; (30, 30)
    // is inside the box but far outside the clip.
    for (const auto& outside : {std::pair<int, int>{3, 8}, {20, 8}, {10, 12}, {10, 3}, {30, 30}})
        EXPECT_TRUE(RgbNear(Rgb(pixels, outside.first, outside.second), Black))
            << outside.first << ", " << outside.second;
}

TEST_F(DrawListDrawingTest, ALineRunsBetweenItsSceneEndPoints)
{
    // Scaled: from scene (8, 5) along 56 local units times 2, to scene (120, 5): render row 2.
    ObjectPtr scaled = Kavo::CreateEmptyObject();
    scaled->AttachTo(game.GetRootObject());
    auto* transform = scaled->AddComponent<Transform>("Transform");
    // The odd y puts the line at render 2.5, the middle of row 2, so it does not fall on the
    // border between two rows.
    transform->SetPosition(Vector(8, 5));
    transform->SetScale(Kavo::Scale(2, 2));
    auto* line = scaled->AddComponent<Kavo::Components::Line>("Line");
    line->SetDelta(Vector(56, 0));
    line->SetColor(Kavo::Color(255, 255, 0, 0));

    // Turned a quarter: from scene (101, 20) down to (101, 60), render column 50, rows 10 to 30.
    ObjectPtr turned = Kavo::CreateEmptyObject();
    turned->AttachTo(game.GetRootObject());
    auto* turnedTransform = turned->AddComponent<Transform>("Transform");
    turnedTransform->SetPosition(Vector(101, 20));
    // A positive quarter turn takes the local x axis to screen down: delta (40, 0) becomes (0,
    // 40).
    turnedTransform->SetAngle(Kavo::Angle(float(M_PI / 2)));
    turnedTransform->SetAlpha(0.5f);
    auto* turnedLine = turned->AddComponent<Kavo::Components::Line>("Line");
    turnedLine->SetDelta(Vector(40, 0));
    turnedLine->SetColor(Kavo::Color(255, 255, 255, 255));

    const auto pixels = DrawFrame(0xFF000000, [&] { game.Render(); });
    for (int x : {4, 30, 59})
        EXPECT_TRUE(RgbNear(Rgb(pixels, x, 2), Red)) << x;
    for (const auto& dark : {std::pair<int, int>{2, 2}, {62, 2}, {30, 3}, {30, 1}, {50, 8}, {50, 32}, {49, 20}})
        EXPECT_TRUE(RgbNear(Rgb(pixels, dark.first, dark.second), Black)) << dark.first << ", " << dark.second;
    // White at alpha 0.5 over black is about 127, or 0x7F, per channel; the tolerance of 4 absorbs
    // rounding.
    for (int y : {11, 20, 29})
        EXPECT_TRUE(RgbNear(Rgb(pixels, 50, y), 0x7F7F7F, 4)) << "half alpha over black, row " << y;
}

} // namespace
