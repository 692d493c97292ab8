/*
 * Checks how a sprite component places, measures, draws, loads and saves its sprite. Scene
 * coordinates are halved on the way to render pixels, and most expected numbers follow from that.
 * The first tests build components by hand or from data records; the later ones install an object
 * factory and create whole objects from XML models, which are then drawn through the game or
 * inspected. Drawing is judged by reading single pixels inside and just outside the expected area.
 */
#include "tests/render/SpriteDrawingFixture.h"

#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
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
    // The transform supplies both the position and the alpha that decides whether the sprite is
    // visible.
    ObjectPtr MakePlaced(const Vector& position, float alpha)
    {
        ObjectPtr object = Kavo::CreateEmptyObject();
        object->AttachTo(game.GetRootObject());
        auto* transform = object->AddComponent<Transform>("Transform");
        transform->SetPosition(position);
        transform->SetAlpha(alpha);
        return object;
    }

    // The assertions rely on a 4 x 4 texture with a red left half and a blue right half, and on
    // the hot spot lying at its centre when none is given.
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

    // Pixel 31 is in the red half, 32 in the blue half, and 35 is past the last covered column,
    // 33.
    auto pixels = DrawFrame(0xFF000000, [&] { component->Draw(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 31, 23), 0xFF0000));
    EXPECT_TRUE(RgbNear(Rgb(pixels, 32, 23), 0x0000FF));
    EXPECT_TRUE(RgbNear(Rgb(pixels, 35, 23), 0x000000));
    EXPECT_EQ(1, hookCalls);

    object->GetTransform()->SetAlpha(0);
    pixels = DrawFrame(0xFF000000, [&] { component->Draw(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 31, 23), 0x000000));
    EXPECT_EQ(1, hookCalls) << "an invisible sprite does not call its hook";

    // The component is disabled before alpha goes back to 1, so in the last frame only the
    // disabled state can keep the sprite away.
    component->enabled.Set(false);
    object->GetTransform()->SetAlpha(1);
    pixels = DrawFrame(0xFF000000, [&] { component->Draw(); });
    EXPECT_TRUE(RgbNear(Rgb(pixels, 31, 23), 0x000000)) << "a disabled component draws nothing";
}

// The hot spot is the centre, so the sprite covers -2..1 on both axes and only its lower right
// quarter is on the target. Pixel (0, 0) is therefore blue and (3, 3) is background.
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
    // Four texels are 8 scene units. With nativeSize the size is reported as the texture's own 4 x
    // 4, while the boxes below keep the 8 x 8 scene size.
    EXPECT_EQ(Vector(8, 8), component->GetSize());
    component->nativeSize = true;
    EXPECT_EQ(Vector(4, 4), component->GetSize());
    // This box is relative to the object's position; the global one adds it, so the corner is 64 -
    // 4 = 60 and 48 - 4 = 44.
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
    // The box spans 60..68 by 44..52. The points lie half a unit or more from each edge, so the
    // test does not settle whether an edge itself counts as inside.
    const Case cases[] = {{{64, 48}, true}, {{60.5f, 44.5f}, true}, {{67.5f, 51.5f}, true},
                          {{59.5f, 48}, false}, {{68.5f, 48}, false}, {{64, 52.5f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, component->IsPointInside(c.point)) << c.point.x << ", " << c.point.y;
    EXPECT_TRUE(component->IsOnScreen());
    // Scene x 400 is render x 200, so the sprite spans 198..201, beyond the right side of the
    // target.
    object->GetTransform()->SetPosition({400, 48});
    EXPECT_FALSE(component->IsOnScreen());
}

// A texture that cannot be found gives a size of zero, and the other answers agree with it: no hit
// even at the object's own position, not on screen, no drawing and no call of the hook.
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
    // The component below keeps to this object by reference. Being declared first, the object is
    // destroyed last and outlives it.
    ObjectPtr object = Kavo::CreateEmptyObject();
    Kavo::DataStorage spriteData;
    spriteData.Set("Texture", "/textures/rgba.png");
    // Stored numbers are twice the texel values and halving drops the remainder: X 3 becomes 1 and
    // SizeX 5 becomes 2. Saving doubles the halved values, so 2 and 4 come back, not the odd
    // originals.
    spriteData.Set("X", 3);
    spriteData.Set("SizeX", 5);
    Kavo::DataStorage data;
    data.Set("SpriteData", spriteData);
    SpriteComponent component(*object, data);
    ASSERT_NE(nullptr, component.GetSprite());
    // The leading slash and the extension are dropped, so different spellings of a path lead to
    // the same name.
    EXPECT_EQ("textures/rgba", component.GetSprite()->GetTexture().GetPath());
    const Kavo::IntRect rect = component.GetSprite()->GetTextureRect();
    EXPECT_EQ(1, rect.position.x);
    EXPECT_EQ(2, rect.size.x);
    EXPECT_EQ(2, rect.size.y) << "the texture's height by default";
    // Without hot spot data the centre of the 2 x 2 rectangle is used, which is why HotX is absent
    // from the saved record below.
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

// Objects loaded from models through the engine's factory.
class LoadedSpriteTest : public SpriteComponentTest
{
protected:
    // The factory is installed for the whole engine by pointer, and the types must be registered
    // before a test creates an object from a model.
    LoadedSpriteTest()
    {
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
    }
    // The destructor's body runs before the factory member is destroyed, so the engine is not left
    // with a pointer to a dead object.
    ~LoadedSpriteTest() override { Kavo::SetObjectFactory(nullptr); }

    // The two arguments go into different places. The transform text holds attributes only, as its
    // tag is closed here. The sprite text lands inside a tag that is still open, so it must bring
    // its own ">" and may add child elements after it.
    static std::string SpriteModel(const std::string& transform, const std::string& sprite)
    {
        return "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
               "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\" " + transform + "/>"
               "<Data NAME=\"Sprite\" Type=\"Kavo::Components::Sprite\" " + sprite + "</Data>"
               "</Data></Model>";
    }

    // Gives null for a missing object, for one with no render component and for a render component
    // of another type, so that callers can assert on the result directly.
    static Kavo::Sprite* SpriteOf(const ObjectPtr& object)
    {
        auto* component = dynamic_cast<SpriteComponent*>(object ? object->GetRender() : nullptr);
        return component ? component->GetSprite() : nullptr;
    }

    Kavo::ObjectFactory factory;
};

// rgba.png's top row is red, green, blue, white. The anchored sprite's corner sits at the anchor:
// scene (40, 40) less the anchor (4, 2) is render (18, 19). The one without anchor is centred on
// its position: scene (100, 40) less its hot spot (2, 1) is render (48, 19).
TEST_F(LoadedSpriteTest, AnAnchoredSpriteStartsAtTheAnchorNotAroundItsHotSpot)
{
    const std::string texture = "><Data NAME=\"SpriteData\" Texture=\"textures/rgba\"/>";
    // Models are stored with the .xml extension but created by a path without it.
    models->Put("Scenes/Anchored.xml", SpriteModel("X=\"40\" Y=\"40\" AnchorX=\"4\" AnchorY=\"2\"", texture));
    models->Put("Scenes/Centred.xml", SpriteModel("X=\"100\" Y=\"40\"", texture));
    const ObjectPtr anchored = Kavo::CreateObject("Scenes/Anchored");
    const ObjectPtr centred = Kavo::CreateObject("Scenes/Centred");
    ASSERT_TRUE(SpriteOf(anchored) && SpriteOf(centred));
    EXPECT_EQ(Vector(0, 0), SpriteOf(anchored)->GetHotSpot());
    EXPECT_EQ(Vector(2, 1), SpriteOf(centred)->GetHotSpot());
    anchored->AttachTo(game.GetRootObject());
    centred->AttachTo(game.GetRootObject());

    // The dark blue background differs from the four texel colours, including pure blue. Drawing
    // goes through the game, so both objects must be under its root by now.
    const auto pixels = DrawFrame(0xFF000080, [&] { game.Render(); });
    const struct
    {
        int x, y;
        std::uint32_t expected;
    } samples[] = {
        {18, 19, 0xFF0000}, {19, 19, 0x00FF00}, {20, 19, 0x0000FF}, {21, 19, 0xFFFFFF},
        {17, 19, 0x000080}, {22, 19, 0x000080}, {18, 18, 0x000080}, {16, 18, 0x000080},
        {48, 19, 0xFF0000}, {51, 19, 0xFFFFFF}, {47, 19, 0x000080}, {48, 18, 0x000080},
    };
    for (const auto& sample : samples)
        EXPECT_TRUE(RgbNear(Rgb(pixels, sample.x, sample.y), sample.expected)) << sample.x << ", " << sample.y;
}

// A sprite model that snaps to whole pixels keeps doing so on its own, not as a listed child.
TEST_F(LoadedSpriteTest, AChildThatAModelListsIsPlacedBetweenWholePixels)
{
    models->Put("Sprites/Snapped.xml", "<Model TYPE=\"Kavo::Sprite\" Texture=\"textures/rgba\" ForceIntegralPositioning=\"true\"/>");
    // The transform has no attributes here, and the sprite comes from its own model through the
    // Sprite attribute instead of a SpriteData record.
    models->Put("Scenes/Snapped.xml", SpriteModel("", "Sprite=\"Sprites/Snapped\">"));
    models->Put("Scenes/Parent.xml", "<Model TYPE=\"Kavo::Object\"><Array NAME=\"Children\">"
                                     "<Value>Scenes/Snapped</Value></Array></Model>");
    // The same model is created twice, first alone and then through a parent's Children list, so
    // the list is the only thing that can turn the snapping off.
    const ObjectPtr alone = Kavo::CreateObject("Scenes/Snapped");
    ASSERT_TRUE(SpriteOf(alone));
    EXPECT_TRUE(SpriteOf(alone)->GetForceIntegralPositioning());

    const ObjectPtr parent = Kavo::CreateObject("Scenes/Parent");
    ASSERT_TRUE(parent);
    // The child is found under the last part of its model path, "Snapped".
    const ObjectPtr child = parent->GetChild("Snapped");
    ASSERT_TRUE(SpriteOf(child));
    EXPECT_FALSE(SpriteOf(child)->GetForceIntegralPositioning());
}

} // namespace
