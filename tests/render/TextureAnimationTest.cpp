/*
 * Drives a texture animation on an object and watches what it does to the sprite of that object.
 * The first test lets the animation make the sprite component, steps through the frames by index
 * and then by update time. The second gives the object a sprite component beforehand, then writes
 * the animation to a record and builds another animation from it. Both take their frames from
 * ThreeFrames, so the expected rectangles and textures are those three records.
 */
#include "tests/render/SpriteDrawingFixture.h"

#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Update/TextureAnimation.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

namespace
{

using Kavo::DataStorage;
using Kavo::IntRect;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::Components::TextureAnimation;
using SpriteComponent = Kavo::Components::Sprite;

// The sizes are written even when they are 0; a record with zero sizes stands for a frame that
// names no rectangle of its own.
DataStorage FrameRecord(const char* texture, float x, float y, float sizeX, float sizeY)
{
    DataStorage record;
    record.Set("Texture", texture);
    record.Set("X", x);
    record.Set("Y", y);
    record.Set("SizeX", sizeX);
    record.Set("SizeY", sizeY);
    return record;
}

class TextureAnimationTest : public KavoTest::SpriteDrawingFixture
{
protected:
    // Three frames: a part of one texture, another texture whole (no size), the other part.
    DataStorage ThreeFrames()
    {
        DataStorage data;
        data.SetDataArray("Frames", {FrameRecord("textures/rgba.png", 0, 0, 2, 2),
                                     FrameRecord("textures/rgb.png", 0, 0, 0, 0),
                                     FrameRecord("textures/rgba.png", 2, 0, 2, 2)});
        return data;
    }

    KavoTest::TestGame game;
    // Declared after game, so this reference is released before the game is destroyed.
    ObjectPtr object = Kavo::CreateEmptyObject();
};

TEST_F(TextureAnimationTest, FramesSwitchTheTextureAndItsRectangleOnTheOwnersSprite)
{
    // The update pipe below starts at the root object, so the object has to hang under it to be
    // updated.
    object->AttachTo(game.GetRootObject());
    auto* animation = object->AddComponent<TextureAnimation>("Animation", ThreeFrames());
    EXPECT_EQ(3, animation->GetFramesCount());
    EXPECT_EQ(3.0f, animation->GetFPS()) << "without a period the run takes a second";

    auto* component = dynamic_cast<SpriteComponent*>(object->GetRender());
    ASSERT_NE(nullptr, component) << "an owner without a render component gets a Sprite component";
    EXPECT_EQ(component, object->GetComponent("Kavo::Components::Sprite"));
    EXPECT_TRUE(object->IsIgnoredOnPush(component));
    Kavo::Sprite& sprite = *component->GetSprite();
    const Kavo::RenderTexture* rgba = sprite.GetTexture().GetHandler();
    ASSERT_NE(nullptr, rgba);
    EXPECT_EQ(0, animation->GetIndex());
    EXPECT_EQ(IntRect(0, 0, 2, 2), sprite.GetTextureRect());
    // The hot spot is the middle of the 2 x 2 rectangle.
    EXPECT_EQ(Vector(1, 1), sprite.GetHotSpot());

    // Moving the hot spot off the middle shows which switches centre it again: frame 1 has no size
    // and leaves it at (0, 0), frame 2 has one and brings it back to (1, 1).
    sprite.SetHotSpot(Vector(0, 0));
    animation->SetIndexTo(1);
    EXPECT_NE(rgba, sprite.GetTexture().GetHandler());
    EXPECT_EQ(IntRect(0, 0, 2, 2), sprite.GetTextureRect()) << "a frame without a size keeps the rectangle";
    EXPECT_EQ(Vector(0, 0), sprite.GetHotSpot());

    animation->SetIndexTo(2);
    EXPECT_EQ(rgba, sprite.GetTexture().GetHandler());
    EXPECT_EQ(IntRect(2, 0, 2, 2), sprite.GetTextureRect());
    EXPECT_EQ(Vector(1, 1), sprite.GetHotSpot());

    animation->SetIndexTo(0);
    // Each update lasts exactly one period, so the index goes from 0 to 1 to 2; the third update
    // finds no further frame, stays on 2 and disables the component.
    animation->SetUpdatePeriod(0.25f);
    for (int frame : {1, 2, 2})
    {
        Kavo::RunUpdatePipe(game.GetRootObject(), 0.25f);
        EXPECT_EQ(frame, animation->GetIndex());
    }
    EXPECT_FALSE(animation->enabled.Get()) << "not cyclic by default";
}

TEST_F(TextureAnimationTest, AnOwnersSpriteComponentIsUsedAndSavedFramesReadBack)
{
    // Added before the animation, so that the animation finds a render component. It is named
    // "Sprite" and not by its class, so the lookup by class name below would find only a second,
    // unwanted component.
    auto* component = object->AddComponent<SpriteComponent>("Sprite");
    // The sprite starts without a texture; its 2 x 2 rectangle can only come from the first frame.
    component->SetSprite(new Kavo::Sprite(Kavo::TextureHandle()));
    auto* animation = object->AddComponent<TextureAnimation>("Animation", ThreeFrames());
    EXPECT_EQ(component, object->GetRender());
    EXPECT_FALSE(object->HasComponent("Kavo::Components::Sprite"));
    EXPECT_EQ(IntRect(0, 0, 2, 2), component->GetSprite()->GetTextureRect());

    DataStorage saved;
    animation->Save(saved);
    EXPECT_FALSE(saved.Has("Index"));
    const DataStorage::DataList& frames = saved.GetDataArray("Frames");
    ASSERT_EQ(3u, frames.size());
    // The path is saved without the extension that ThreeFrames gave it, and the zero size is not
    // saved at all.
    EXPECT_EQ("textures/rgb", frames[1].Get("Texture"));
    EXPECT_FALSE(frames[1].Has("SizeX"));
    EXPECT_EQ(2.0f, frames[2].GetFloat("X"));

    // Built directly on the same owner. The first animation still holds its textures, so equal
    // paths must lead to the very same texture objects.
    TextureAnimation reloaded(*object, saved);
    ASSERT_EQ(3, reloaded.GetFramesCount());
    EXPECT_EQ(animation->GetFrames()[2].texture.GetHandler(), reloaded.GetFrames()[2].texture.GetHandler());
    EXPECT_EQ(IntRect(2, 0, 2, 2), reloaded.GetFrames()[2].rect);
}

} // namespace
