#pragma once

#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"

#include <vector>

namespace Kavo
{
namespace Components
{

// Draws its object (with its subtree and its own followers) right after the whole subtree of the
// target's object instead of at its own place in the tree. Target and followers point at each
// other; whichever side goes first unlinks the other. The relation is never saved.
class RenderOrder : public IComponent
{
public:
    explicit RenderOrder(Object& owner);
    RenderOrder(Object& owner, const DataStorage& data);
    ~RenderOrder() override;

    int GetUsedmemory() const override;
    std::string GetType() const override;

    // Null puts the object back at its own place; the current target changes nothing.
    void SetAbove(RenderOrder* newTarget);
    RenderOrder* GetTarget() const { return target; }
    // The components drawn above this one's object, in the order they chose it.
    const std::vector<RenderOrder*>& GetFollowers() const { return followers; }

private:
    // Leaves the target's followers.
    void Unfollow();

    RenderOrder* target = nullptr;
    std::vector<RenderOrder*> followers;
};

} // namespace Components

inline Components::RenderOrder* Object::GetRenderOrder() const
{
    return static_cast<Components::RenderOrder*>(GetCached(Components::ComponentKind::RenderOrder));
}

} // namespace Kavo
