/*
 * Maintains the two-way link between a component and the one it is drawn above. A component with a
 * target stands exactly once in that target's followers, and SetAbove, Unfollow and the destructor
 * change both ends together. Changes to a link also invalidate the game's render lists.
 */
#include "Kavo/object/Components/RenderOrder.h"

#include "Kavo/application/IGame.h"

#include <algorithm>

namespace Kavo
{
namespace Components
{

namespace
{

void InvalidateRenderLists()
{
    if (IGame* game = GetGame())
        game->InvalidateRenderLists();
}

} // namespace

RenderOrder::RenderOrder(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::RenderOrder);
}

RenderOrder::RenderOrder(Object& owner, const DataStorage& data) : IComponent(owner, data)
{
    AddKind(ComponentKind::RenderOrder);
}

RenderOrder::~RenderOrder()
{
    // Followers are drawn at their own places again, so the lists change with them too.
    if (target || !followers.empty())
        InvalidateRenderLists();
    if (target)
        Unfollow();
    // The pointers are cleared directly because Unfollow would erase from the very vector this
    // loop walks.
    for (RenderOrder* follower : followers)
        follower->target = nullptr;
}

int RenderOrder::GetUsedmemory() const
{
    return GetBaseUsedMemory() + int(sizeof(target) + sizeof(followers) + followers.capacity() * sizeof(RenderOrder*));
}

std::string RenderOrder::GetType() const
{
    return "Kavo::Components::RenderOrder";
}

void RenderOrder::SetAbove(RenderOrder* newTarget)
{
    // Returning here also keeps this component from entering the same followers list twice.
    if (newTarget == target)
        return;
    InvalidateRenderLists();
    if (target)
        Unfollow();
    if (newTarget)
        newTarget->followers.push_back(this);
    target = newTarget;
}

void RenderOrder::Unfollow()
{
    std::vector<RenderOrder*>& list = target->followers;
    // The search must succeed, since erasing end() is undefined; the link's two ends guarantee it
    // while target is set.
    list.erase(std::find(list.begin(), list.end(), this));
    target = nullptr;
}

} // namespace Components
} // namespace Kavo
