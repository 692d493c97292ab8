#include "Kavo/object/ObjectGridCell.h"

#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"

namespace Kavo
{

namespace
{

float JustifiedOffset(int justify, float extent)
{
    switch (justify)
    {
    case -1:
        return 0;
    case 0:
        return extent * 0.5f;
    case 1:
        return extent;
    default:
        return 0;
    }
}

Vector LargerParts(Vector a, const Vector& b)
{
    a.GetBiggerParts(b);
    return a;
}

} // namespace

ObjectGridCell::ObjectGridCell()
{
    AddComponent<Components::Transform>("Transform");
}

void ObjectGridCell::AddObject(const ObjectPtr& object)
{
    if (!object)
        return;
    const Vector measured = GetGlobalSizeWithChildren(object);
    // Attaching, resizing and placing run hooks that may release the cell's grid and so the cell.
    const ObjectPtr self = LockSelf();
    if (!object->AttachTo(self))
        return;
    contentSize = LargerParts(contentSize, measured);
    const Vector needed = LargerParts(size, measured);
    if (needed != size && autoSize)
        SetSize(needed, true);
    PlaceObject(object);
}

void ObjectGridCell::RemoveObject(const ObjectPtr& object)
{
    if (!object || object->GetParentPointer() != this)
        return;
    const ObjectPtr self = LockSelf(); // the detach hooks may release the cell
    object->Detach();
    contentSize = LargestObjectSize();
}

void ObjectGridCell::Clear()
{
    const ObjectPtr self = LockSelf(); // the detach hooks may release the cell
    for (const ObjectPtr& child : WalkChildren())
        child->Detach();
}

Vector ObjectGridCell::LargestObjectSize() const
{
    Vector largest;
    if (const Children* children = GetChildren())
        for (const ObjectPtr& child : *children)
            largest.GetBiggerParts(GetGlobalSizeWithChildren(child));
    return largest;
}

void ObjectGridCell::SetAutoSize(bool flag)
{
    const ObjectPtr self = LockSelf(); // the size callbacks may release the cell
    autoSize = flag;
    const Vector largest = LargestObjectSize();
    if (largest != Vector() && largest != size)
        SetSize(largest, true);
}

// The layout sets sizes without notification; the objects are placed again all the same, so
// centred and far-justified content follows its row and column.
void ObjectGridCell::SetSize(const Vector& newSize, bool notify)
{
    // Placing the objects and the size callbacks run hooks that may release the cell.
    const ObjectPtr self = LockSelf();
    if (newSize != size)
    {
        size = newSize;
        PlaceObjects();
    }
    if (!notify)
        return;
    const std::vector<SizeCallback> callbacks = sizeCallbacks; // a callback may change the list
    for (const SizeCallback& callback : callbacks)
        if (callback)
            callback();
}

void ObjectGridCell::SetHorisontalJustify(int justify)
{
    horisontalJustify = justify;
    PlaceObjects();
}

void ObjectGridCell::SetVerticalJustify(int justify)
{
    verticalJustify = justify;
    PlaceObjects();
}

void ObjectGridCell::PlaceObject(const ObjectPtr& object)
{
    if (!object)
        return;
    if (Components::Transform* transform = object->GetTransform())
        transform->SetPosition(
            Vector(JustifiedOffset(horisontalJustify, size.x), JustifiedOffset(verticalJustify, size.y)));
}

void ObjectGridCell::PlaceObjects()
{
    const ObjectPtr self = LockSelf(); // the transform hooks may release the cell
    for (const ObjectPtr& child : WalkChildren())
        PlaceObject(child);
}

} // namespace Kavo
