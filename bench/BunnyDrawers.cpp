/*
 * Draws the bunnies of a BunnyWorld either straight through one shared sprite or through a scene
 * of objects, one per bunny. MakeDrawer picks the way from the mode string, and Draw then reads
 * the world's current positions without changing them. Both ways convert window pixels with
 * RenderUnits::ToScene.
 */
#include "bench/BunnyDrawers.h"

#include "bench/BunnyGame.h"

#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/Sprite.h"

#include <vector>

namespace Bunnymark
{
namespace
{

class SpriteDrawer : public BunnyDrawer
{
public:
    explicit SpriteDrawer(const Kavo::TextureHandle& bunny) : sprite(bunny)
    {
        // Positions are the bunny's top-left corner, as in the comparison programs.
        sprite.SetHotSpot(Kavo::Vector());
    }

    void Draw(const BunnyWorld& world) override
    {
        for (int i = 0; i < world.Count(); ++i)
            sprite.Render(Kavo::RenderUnits::ToScene(Kavo::Vector(world.X(i), world.Y(i))));
    }

private:
    Kavo::Sprite sprite;
};

class ObjectDrawer : public BunnyDrawer
{
public:
    ObjectDrawer(const Kavo::TextureHandle& bunny, const BunnyWorld& world)
    {
        transforms.reserve(std::size_t(world.Count()));
        for (int i = 0; i < world.Count(); ++i)
        {
            Kavo::ObjectPtr object = Kavo::CreateEmptyObject();
            auto* transform = object->AddComponent<Kavo::Components::Transform>();
            auto* sprite = object->AddComponent<Kavo::Components::Sprite>();
            sprite->SetSprite(new Kavo::Sprite(bunny));
            sprite->GetSprite()->SetHotSpot(Kavo::Vector());
            // The local pointer ends with this pass, so the root must hold the object for the
            // stored transform to stay valid.
            object->AttachTo(game.GetRootObject());
            transforms.push_back(transform);
        }
    }

    void Draw(const BunnyWorld& world) override
    {
        // Slot i is bunny i, so the world must not hold more bunnies than it did at construction.
        for (int i = 0; i < world.Count(); ++i)
            transforms[i]->SetPosition(Kavo::RenderUnits::ToScene(Kavo::Vector(world.X(i), world.Y(i))));
        // Runs after the moves, so this frame shows the new positions; the 1/60 s step does not
        // move the bunnies.
        game.RunFrame(1.0f / 60);
    }

private:
    // Constructed before the constructor's body, which needs its root to attach objects to.
    BunnyGame game;
    // Owned by the objects under the game's root.
    std::vector<Kavo::Components::Transform*> transforms;
};

} // namespace

std::unique_ptr<BunnyDrawer> MakeDrawer(const std::string& mode, const Kavo::TextureHandle& bunny,
                                        const BunnyWorld& world)
{
    if (mode == "sprite")
        return std::make_unique<SpriteDrawer>(bunny);
    if (mode == "object")
        return std::make_unique<ObjectDrawer>(bunny, world);
    return nullptr;
}

} // namespace Bunnymark
