/*
 * Reaches the sprite animation of a state object through an access that can be swapped for
 * another.
 */
#include "Kavo/Gameplays/Match3/StateAnimation.h"

#include "Kavo/object/Components/Update/SpriteAnimation.h"

namespace Kavo
{
namespace Match3
{

namespace
{

// Null both when the state has no such component and when the one found is of another class; the
// methods below treat both as no animation.
Components::SpriteAnimation* FindAnimation(Object& state)
{
    return dynamic_cast<Components::SpriteAnimation*>(state.GetComponent("Kavo::Components::SpriteAnimation"));
}

// The engine's sprite animations.
class SpriteAnimationAccess : public StateAnimationAccess
{
public:
    bool HasAnimation(Object& state) override { return FindAnimation(state) != nullptr; }
    void SetFinishCallback(Object& state, const boost::function<void()>& callback) override
    {
        // Assigning replaces the callback set before, and an empty function clears it.
        if (Components::SpriteAnimation* animation = FindAnimation(state))
            animation->OnFinish = callback;
    }
    void RewindToFirstFrame(Object& state) override
    {
        if (Components::SpriteAnimation* animation = FindAnimation(state))
            animation->SetFrameTo(0);
    }
};

StateAnimationAccess* installedAccess = nullptr;

} // namespace

StateAnimationAccess* GetStateAnimationAccess()
{
    static SpriteAnimationAccess engineAccess;
    return installedAccess ? installedAccess : &engineAccess;
}

// Not owned, so it must outlive its installation; null restores the engine's access.
void SetStateAnimationAccess(StateAnimationAccess* access)
{
    installedAccess = access;
}

} // namespace Match3
} // namespace Kavo
