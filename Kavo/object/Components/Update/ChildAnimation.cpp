#include "Kavo/object/Components/Update/ChildAnimation.h"

#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/object/Object.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

namespace
{

void SetPipes(Object& child, bool on)
{
    child.pipes.update.Set(on);
    child.pipes.render.Set(on);
    child.pipes.input.Set(on);
}

// The child at the index, held for the switching (a switch's callback may change the tree).
ObjectPtr ChildAt(const Object& owner, int index)
{
    const Object::Children* children = owner.GetChildren();
    if (!children || index < 0 || std::size_t(index) >= children->size())
        return ObjectPtr();
    return (*children)[std::size_t(index)];
}

} // namespace

ChildAnimation::ChildAnimation(Object& owner) : FrameAnimation(owner, false, -1)
{
    ShowOnceAttached(0);
}

ChildAnimation::ChildAnimation(Object& owner, const DataStorage& data)
    : FrameAnimation(owner, data, false, -1), randomStartIndex(data.GetBool("RandomStartIndex", false))
{
    const int count = GetFrameCount();
    // With no child the period stays 0 rather than becoming infinite.
    if (GetUpdatePeriod() == 0 && count > 0)
        SetFPS(float(count));
    ShowOnceAttached(StartIndex(randomStartIndex, data.GetInt("Index", 0), count));
}

// Switching a child's pipes runs their callbacks, which may run scripts: not before the component
// is attached and its object complete.
void ChildAnimation::ShowOnceAttached(int start)
{
    const LifelinePtr line = GetLifeline();
    GetObject().DeferUntilComplete(
        [line, this, start]
        {
            if (line->IsCut())
                return;
            HookGuard guard(*this);
            HideAllChildren();
            if (IsAttached())
                SetIndexTo(start);
        });
}

void ChildAnimation::HideAllChildren()
{
    for (const ObjectPtr& child : GetObject().WalkChildren())
        SetPipes(*child, false);
}

int ChildAnimation::GetFrameCount() const
{
    const Object::Children* children = GetObject().GetChildren();
    return children ? int(children->size()) : 0;
}

void ChildAnimation::SetIndexTo(int target)
{
    clock = 0;
    const int count = GetFrameCount();
    if (target == index || count <= 0)
        return;
    // A switch callback may remove this component or release its object.
    HookGuard guard(*this);
    if (const ObjectPtr shown = ChildAt(GetObject(), index))
        SetPipes(*shown, false);
    if (!IsAttached())
        return;
    // Counted again: hiding may have run a switch callback that changed the children.
    const int now = GetFrameCount();
    index = now > 0 ? Wrap(target, now) : -1;
    if (const ObjectPtr next = ChildAt(GetObject(), index))
        SetPipes(*next, true);
}

int ChildAnimation::GetUsedmemory() const
{
    return Temporal::GetUsedmemory() + int(sizeof(ChildAnimation) - sizeof(Temporal));
}

void ChildAnimation::Save(DataStorage& data) const
{
    Temporal::Save(data);
    data.Set("IsCyclic", isCyclic, false);
    data.Set("IsPingPong", isPingPong, false);
    data.Set("IsForward", direction == 1, true);
    data.Set("Index", index, 0);
    data.Set("RandomStartIndex", randomStartIndex, false);
}

std::string ChildAnimation::GetType() const
{
    return "Kavo::Components::ChildAnimation";
}

} // namespace Components
} // namespace Kavo
