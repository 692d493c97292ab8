#pragma once

// The ways the bunnymark can draw its bunnies, chosen by the program's mode= option. Every drawer draws the
// world as it stands after the frame's step, inside the render system's frame, with one texture of the bunny.
//
//   sprite: one Sprite, rendered once per bunny at the bunny's position (Sprite::Render, the render system's
//           batcher and the device).
//   object: one object per bunny under a game's scene root, with a Transform and a Sprite component; each
//           frame moves every bunny through its Transform, then runs the root's update pass and its render
//           pass over the draw list (Components::Sprite, Sprite::RenderTransformed, the batcher, the device).

#include "bench/BunnyWorld.h"

#include "Kavo/render/Texture.h"

#include <memory>
#include <string>

namespace Bunnymark
{

class BunnyDrawer
{
public:
    virtual ~BunnyDrawer() = default;
    virtual void Draw(const BunnyWorld& world) = 0;
};

// Null for an unknown mode.
std::unique_ptr<BunnyDrawer> MakeDrawer(const std::string& mode, const Kavo::TextureHandle& bunny,
                                        const BunnyWorld& world);

} // namespace Bunnymark
