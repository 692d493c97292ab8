#pragma once

#include "Kavo/object/Object.h"

#include <boost/function.hpp>

namespace Kavo
{
namespace Match3
{

// What an item's visual states ask of the sprite animation that plays a state (the component
// named "Kavo::Components::SpriteAnimation" of the state object). The engine's sprite animations
// answer unless another access is installed (tests install stand-ins).
class StateAnimationAccess
{
public:
    virtual ~StateAnimationAccess() = default;
    virtual bool HasAnimation(Object& state) = 0;
    // Replaces the callback that runs when the animation reaches its end; an empty one clears it.
    virtual void SetFinishCallback(Object& state, const boost::function<void()>& callback) = 0;
    virtual void RewindToFirstFrame(Object& state) = 0;
};

// The installed access, else the engine's.
StateAnimationAccess* GetStateAnimationAccess();
void SetStateAnimationAccess(StateAnimationAccess* access);

} // namespace Match3
} // namespace Kavo
