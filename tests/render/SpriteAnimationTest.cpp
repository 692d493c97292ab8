/*
 * Checks how an animation component moves a sprite's texture rectangle over a sheet of frames. The
 * update pipe advances the frame by elapsed time, the frame number becomes a rectangle, and the
 * sprite component beside it on the same object shows that rectangle. Some tests draw the sprite
 * and compare colours, others compare rectangles on textures with no content. Saving and the
 * replacement of the sprite during play are covered as well.
 */
#include "tests/render/SpriteDrawingFixture.h"

#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/SpriteAnimation.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/RgbNear.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

namespace
{

using Kavo::DataStorage;
using Kavo::IntRect;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::Components::SpriteAnimation;
using Kavo::Components::Transform;
using KavoTest::RgbNear;
using SpriteComponent = Kavo::Components::Sprite;

class SpriteAnimationTest : public KavoTest::SpriteDrawingFixture
{
protected:
    // A 4 x 4 sheet of four 2 x 2 frames, two to a row: red, green / blue, white.
    Kavo::TextureHandle SheetTexture()
    {
        const Kavo::IntegerVector size(4, 4);
        Kavo::RenderTexture* texture = renderSystem->CreateTexture(size, Kavo::RenderTexture::RGBA32, 32);
        // The bytes run blue, green, red, alpha, so {0, 0, 255, 255} is opaque red.
        const std::uint8_t colours[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Integer division maps each 2 x 2 block to one colour: x 3, y 1 gives entry 1,
                // green, and x 0, y 2 gives entry 2, blue.
                const std::uint8_t* bgra = colours[(y / 2) * 2 + x / 2];
                pixels.insert(pixels.end(), bgra, bgra + 4);
            }
        // 64 is the byte count: 16 pixels of 4 bytes.
        EXPECT_TRUE(texture->Upload(size, Kavo::RenderTexture::RGBA32, 32, pixels.data(), 64, nullptr));
        return Kavo::TextureHandle(texture);
    }

    // An empty texture of the given size, for sheet layouts.
    Kavo::TextureHandle BlankTexture(int width, int height)
    {
        // No pixels are uploaded, so tests with this texture compare rectangles, not colours.
        return Kavo::TextureHandle(
            renderSystem->CreateTexture(Kavo::IntegerVector(width, height), Kavo::RenderTexture::RGBA32, 32));
    }

    // The object hangs under the game's root because the tests run the update pipe from there. The
    // position is the one DrawnColour samples, so the two must change together.
    ObjectPtr MakePlaced()
    {
        ObjectPtr object = Kavo::CreateEmptyObject();
        object->AttachTo(game.GetRootObject());
        object->AddComponent<Transform>("Transform")->SetPosition({64, 48});
        return object;
    }

    // The rectangle given here serves as the first frame wherever the animation's data does not
    // place it elsewhere.
    SpriteComponent* AddSprite(const ObjectPtr& object, const Kavo::TextureHandle& texture, const IntRect& rect)
    {
        auto* component = object->AddComponent<SpriteComponent>("Sprite");
        component->SetSprite(new Kavo::Sprite(texture, rect));
        return component;
    }

    // The colour at the sprite's centre: scene (64, 48) is render (32, 24), the sprite covers 31..32.
    std::uint32_t DrawnColour(SpriteComponent& component)
    {
        // The black background matches none of the four frame colours, so a sprite that is not
        // drawn fails the comparison too.
        const auto pixels = DrawFrame(0xFF000000, [&] { component.Draw(); });
        return Rgb(pixels, 31, 23);
    }

    KavoTest::TestGame game;
};

TEST_F(SpriteAnimationTest, ASheetPlaysFrameByFrameOnScreen)
{
    ObjectPtr object = MakePlaced();
    DataStorage data;
    data.Set("NFrames", 4);
    data.Set("FPS", 8.0f);
    // Made before its Sprite component, as a model's sorted entries would make it.
    auto* animation = object->AddComponent<SpriteAnimation>("Kavo::Components::SpriteAnimation", data);
    SpriteComponent* sprite = AddSprite(object, SheetTexture(), IntRect(0, 0, 2, 2));

    // Six steps over four frames: the last two colours repeat the first two and show the wrap from
    // frame 3 to 0.
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00};
    for (int frame = 0; frame < 6; ++frame)
    {
        // The first pass checks frame 0 before any update. At 8 frames a second each later step of
        // 0.125 s is exactly one frame, and 0.125 has an exact binary form, so no rounding error
        // builds up.
        if (frame > 0)
            Kavo::RunUpdatePipe(game.GetRootObject(), 0.125f);
        EXPECT_EQ(frame % 4, animation->GetFrame());
        EXPECT_TRUE(RgbNear(DrawnColour(*sprite), colours[frame])) << "frame " << frame;
    }
}

// A row runs from the first frame's x to half the border, or to the texture's width when the
// border is 0. With border 200 and width 30, 100 / 30 leaves three whole frames a row, so frame 3
// opens the second row at (0, 20) and frame 6 the third at (0, 40). Border 179 gives 89.5, rounded
// up to 90, which still holds three; 89 would hold only two. When not even one frame fits, the
// frames go on to the right in a single row, and zero width must not lead to a division by zero.
TEST_F(SpriteAnimationTest, FramesLieInRowsThatStartAtTheFirstFrame)
{
    struct Case
    {
        const char* name;
        int textureWidth;
        IntRect first;
        float rightBorder;
        int frame;
        IntRect expected;
    };
    const Case cases[] = {
        {"first row", 256, IntRect(0, 0, 30, 20), 200, 2, IntRect(60, 0, 30, 20)},
        {"half the border ends the row", 256, IntRect(0, 0, 30, 20), 200, 3, IntRect(0, 20, 30, 20)},
        {"second row", 256, IntRect(0, 0, 30, 20), 200, 4, IntRect(30, 20, 30, 20)},
        {"third row", 256, IntRect(0, 0, 30, 20), 200, 6, IntRect(0, 40, 30, 20)},
        {"odd border rounds up", 256, IntRect(0, 0, 30, 20), 179, 2, IntRect(60, 0, 30, 20)},
        {"rows start at the first frame's x", 256, IntRect(10, 5, 30, 20), 200, 3, IntRect(10, 25, 30, 20)},
        {"no border: the texture's width", 128, IntRect(0, 0, 32, 16), 0, 3, IntRect(96, 0, 32, 16)},
        {"no border: the next row", 128, IntRect(0, 0, 32, 16), 0, 5, IntRect(32, 16, 32, 16)},
        {"a row narrower than a frame", 16, IntRect(0, 0, 32, 16), 0, 2, IntRect(64, 0, 32, 16)},
        {"frames of no width", 128, IntRect(0, 0, 0, 16), 0, 2, IntRect(0, 0, 0, 16)},
    };
    for (const Case& c : cases)
    {
        ObjectPtr object = MakePlaced();
        AddSprite(object, BlankTexture(c.textureWidth, 64), c.first);
        DataStorage data;
        // Eight frames keep the highest frame tested, 6, from wrapping.
        data.Set("NFrames", 8);
        data.Set("RightBorder", c.rightBorder);
        auto* animation = object->AddComponent<SpriteAnimation>("SpriteAnimation", data);
        // The rectangle is first asked for by number, then checked on the sprite after SetFrameTo,
        // so that both the calculation and its use are covered.
        EXPECT_EQ(c.expected, animation->GetFrameRect(c.frame)) << c.name;
        animation->SetFrameTo(c.frame);
        EXPECT_EQ(c.expected, animation->GetSprite()->GetTextureRect()) << c.name;
        // Each case builds its own object, so the old one leaves the root first.
        object->Detach();
    }
}

TEST_F(SpriteAnimationTest, TheFirstFrameComesFromTheDataOrFromAFrameOfTheSheet)
{
    ObjectPtr object = MakePlaced();
    SpriteComponent* sprite = AddSprite(object, BlankTexture(256, 64), IntRect(0, 0, 30, 20));
    DataStorage data;
    data.Set("NFrames", 4);
    data.Set("RightBorder", 200.0f);
    data.Set("FirstFrameTextureY", 8);
    // The index counts frames from the sheet's start position: two frames of width 30 from (0, 8)
    // put the first frame at (60, 8).
    data.Set("FirstFrameTextureIndex", 2);
    // With four frames, -3 wraps to 1. From x 60 only 40 pixels remain before half the border,
    // room for one frame, so frame 1 lies a row lower at y 8 + 20 = 28.
    data.Set("Frame", -3);
    auto* animation = object->AddComponent<SpriteAnimation>("SpriteAnimation", data);
    EXPECT_EQ(IntRect(60, 8, 30, 20), *animation->GetFirstFrameRect());
    EXPECT_EQ(1, animation->GetFrame()) << "frames wrap around";
    EXPECT_EQ(IntRect(60, 28, 30, 20), sprite->GetSprite()->GetTextureRect()) << "one frame per row from x 60";

    // The sprite saves the rectangle it shows, which is the default of the first frame's position.
    DataStorage saved;
    animation->Save(saved);
    // The sprite shows x 60, the same as the first frame, so X is left out. Its y is 28 against
    // the first frame's 8, so Y must be saved. The index is already part of the position and is
    // not written again.
    EXPECT_FALSE(saved.Has("FirstFrameTextureX"));
    EXPECT_EQ(8, saved.GetInt("FirstFrameTextureY"));
    EXPECT_FALSE(saved.Has("FirstFrameTextureIndex"));
    EXPECT_EQ(1, saved.GetInt("Frame"));
    EXPECT_EQ(4, saved.GetInt("NFrames"));
    EXPECT_EQ(200.0f, saved.GetFloat("RightBorder"));

    animation->SetFrameTo(0);
    // Starting from an empty storage matters: the old one still holds "Frame" from the first save.
    saved = DataStorage();
    animation->Save(saved);
    EXPECT_FALSE(saved.Has("FirstFrameTextureX")) << "left out while the first frame is shown";
    EXPECT_FALSE(saved.Has("Frame"));
    EXPECT_FALSE(saved.Has("IsCyclic"));
}

// The animation reads the sprite through its component at every use: a replaced sprite, a removed
// component and a new one are all safe, whatever the animation's name.
TEST_F(SpriteAnimationTest, AReplacedOrRemovedSpriteIsNeverUsed)
{
    ObjectPtr object = MakePlaced();
    SpriteComponent* sprite = AddSprite(object, SheetTexture(), IntRect(0, 0, 2, 2));
    auto* animation = object->AddComponent<SpriteAnimation>("Kavo::Components::SpriteAnimation");
    animation->SetNFrames(4);
    animation->SetFPS(8);

    // The new sprite starts at the first frame's rectangle again, but the animation keeps its own
    // count: the next update puts frame 1, at (2, 0), on the new sprite.
    sprite->SetSprite(new Kavo::Sprite(SheetTexture(), IntRect(0, 0, 2, 2)));
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.125f);
    EXPECT_EQ(IntRect(2, 0, 2, 2), sprite->GetSprite()->GetTextureRect());
    EXPECT_TRUE(RgbNear(DrawnColour(*sprite), 0x00FF00));

    // The local sprite pointer must not be used from here on; the test goes on through the
    // animation and the newly added component.
    object->RemoveComponent("Sprite");
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.125f);
    EXPECT_EQ(nullptr, animation->GetSprite());
    EXPECT_EQ(2, animation->GetFrame()) << "the frames go on without a sprite";

    // The count went from 1 to 2 while there was no sprite, so the next update shows frame 3, the
    // white block at (2, 2), on a sprite that was added at (0, 0).
    SpriteComponent* next = AddSprite(object, SheetTexture(), IntRect(0, 0, 2, 2));
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.125f);
    EXPECT_EQ(next->GetSprite(), animation->GetSprite());
    EXPECT_TRUE(RgbNear(DrawnColour(*next), 0xFFFFFF));
}

} // namespace
