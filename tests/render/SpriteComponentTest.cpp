#include "tests/render/SpriteDrawingFixture.h"

#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/RgbNear.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

namespace
{

using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::Components::Transform;
using KavoTest::RgbNear;
using SpriteComponent = Kavo::Components::Sprite;

// One render unit per pixel, two scene units per render unit.
class SpriteComponentTest : public KavoTest::SpriteDrawingFixture
{
protected:
    ObjectPtr MakePlaced(const Vector& position, float alpha)
    {
        ObjectPtr object = Kavo::CreateEmptyObject();
        object->AttachTo(game.GetRootObject());
        auto* transform = object->AddComponent<Transform>("Transform");
        transform->SetPosition(position);
        transform->SetAlpha(alpha);
        return object;
    }

    SpriteComponent* AddHalvesSprite(const ObjectPtr& object)
    {
        auto* component = object->AddComponent<SpriteComponent>("Sprite");
        component->SetSprite(new Kavo::Sprite(HalvesTexture()));
        return component;
    }

    KavoTest::TestGame game;
};

// Scene (64, 48) is render (32, 24): the 4 x 4 sprite covers pixels 30..33 x 22..25.
TEST_F(SpriteComponentTest, DrawsThroughItsTransformAndSkipsTheHookWhenInvisible)
{
    ObjectPtr object = MakePlaced({64, 48}, 1);
    SpriteComponent* component = AddHalvesSprite(object);
    int hookCalls = 0;
    component->beforeRender = [&] { ++hookCalls; };

    auto pixels = DrawFrame(0xFF000000, [&] { component->Draw(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 31, 23), 0xFF0000));
    EXPECT_TRUE(RgbNear(Rgb(pixels, 32, 23), 0x0000FF));
    EXPECT_TRUE(RgbNear(Rgb(pixels, 35, 23), 0x000000));
    EXPECT_EQ(1, hookCalls);

    object->GetTransform()->SetAlpha(0);
    pixels = DrawFrame(0xFF000000, [&] { component->Draw(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 31, 23), 0x000000));
    EXPECT_EQ(1, hookCalls) << "an invisible sprite does not call its hook";

    component->enabled.Set(false);
    object->GetTransform()->SetAlpha(1);
    pixels = DrawFrame(0xFF000000, [&] { component->Draw(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 31, 23), 0x000000)) << "a disabled component draws nothing";
}

TEST_F(SpriteComponentTest, WithoutATransformTheHotSpotSitsAtTheOrigin)
{
    ObjectPtr object = Kavo::CreateEmptyObject();
    SpriteComponent* component = AddHalvesSprite(object);
    const auto pixels = DrawFrame(0xFF000000, [&] { component->Draw(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 0, 0), 0x0000FF)) << "the right half lies right of the origin";
    EXPECT_TRUE(RgbNear(Rgb(pixels, 3, 3), 0x000000));
}

TEST_F(SpriteComponentTest, SizesBoxesAndHitsAreInSceneUnits)
{
    ObjectPtr object = MakePlaced({64, 48}, 1);
    SpriteComponent* component = AddHalvesSprite(object);
    EXPECT_EQ(Vector(8, 8), component->GetSize());
    component->nativeSize = true;
    EXPECT_EQ(Vector(4, 4), component->GetSize());
    const Kavo::Rect box = component->GetAABB();
    EXPECT_EQ(Vector(-4, -4), box.p1);
    EXPECT_EQ(Vector(4, 4), box.p2);
    const Kavo::Components::OrientedBox global = component->GetGlobalBox();
    EXPECT_EQ(Vector(60, 44), global.corner);
    EXPECT_EQ(Vector(8, 8), global.size);

    struct Case
    {
        Vector point;
        bool inside;
    };
    const Case cases[] = {{{64, 48}, true}, {{60.5f, 44.5f}, true}, {{67.5f, 51.5f}, true},
                          {{59.5f, 48}, false}, {{68.5f, 48}, false}, {{64, 52.5f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, component->IsPointInside(c.point)) << c.point.x << ", " << c.point.y;
    EXPECT_TRUE(component->IsOnScreen());
    object->GetTransform()->SetPosition({400, 48});
    EXPECT_FALSE(component->IsOnScreen());
}

TEST_F(SpriteComponentTest, AMissingTextureDrawsNothingAndIsNeverHit)
{
    ObjectPtr object = MakePlaced({64, 48}, 1);
    Kavo::DataStorage data;
    Kavo::DataStorage spriteData;
    spriteData.Set("Texture", "textures/no such texture.png");
    data.Set("SpriteData", spriteData);
    auto* component = object->AddComponent<SpriteComponent>("Sprite", data);
    int hookCalls = 0;
    component->beforeRender = [&] { ++hookCalls; };
    EXPECT_EQ(Vector(0, 0), component->GetSize());
    EXPECT_FALSE(component->IsPointInside({64, 48}));
    EXPECT_FALSE(component->IsOnScreen());
    const auto pixels = DrawFrame(0xFF000000, [&] { component->Draw(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 32, 24), 0x000000));
    EXPECT_EQ(0, hookCalls);
}

// rgba.png is 4 x 2 texels.
TEST_F(SpriteComponentTest, SpriteDataHalvesTheRectangleAndSavesItDoubled)
{
    ObjectPtr object = Kavo::CreateEmptyObject();
    Kavo::DataStorage spriteData;
    spriteData.Set("Texture", "/textures/rgba.png");
    spriteData.Set("X", 3);
    spriteData.Set("SizeX", 5);
    Kavo::DataStorage data;
    data.Set("SpriteData", spriteData);
    SpriteComponent component(*object, data);
    ASSERT_NE(nullptr, component.GetSprite());
    EXPECT_EQ("textures/rgba", component.GetSprite()->GetTexture().GetPath());
    const Kavo::IntRect rect = component.GetSprite()->GetTextureRect();
    EXPECT_EQ(1, rect.position.x);
    EXPECT_EQ(2, rect.size.x);
    EXPECT_EQ(2, rect.size.y) << "the texture's height by default";
    EXPECT_EQ(Vector(1, 1), component.GetSprite()->GetHotSpot());

    Kavo::DataStorage saved;
    component.Save(saved);
    ASSERT_TRUE(saved.Has("SpriteData"));
    const Kavo::DataStorage& record = saved.GetData("SpriteData");
    EXPECT_EQ(2, record.GetInt("X"));
    EXPECT_EQ(4, record.GetInt("SizeX"));
    EXPECT_FALSE(record.Has("SizeY")) << "the whole height is the default";
    EXPECT_FALSE(record.Has("HotX"));
    EXPECT_FALSE(record.Has("Y"));
}

} // namespace
