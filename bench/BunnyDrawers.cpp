#include "bench/BunnyDrawers.h"

#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/Sprite.h"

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

} // namespace

std::unique_ptr<BunnyDrawer> MakeDrawer(const std::string& mode, const Kavo::TextureHandle& bunny, const BunnyWorld&)
{
    if (mode == "sprite")
        return std::make_unique<SpriteDrawer>(bunny);
    return nullptr;
}

} // namespace Bunnymark
