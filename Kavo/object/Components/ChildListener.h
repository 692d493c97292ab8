#pragma once

#include "Kavo/application/Alpha.h"
#include "Kavo/application/Anchor.h"
#include "Kavo/application/Angle.h"
#include "Kavo/application/MouseButton.h"
#include "Kavo/application/Scale.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Components/IComponent.h"

namespace Kavo
{
namespace Components
{

// The kind of component through which an object hears what happens to the objects below it. A
// descendant's Transform reports every change of a local value, and a descendant's Spatial every
// mouse event, to the nearest ancestor that has one (FindParentListener); the ChildControl
// component implements the dispatchers. The object caches it under ComponentKind::ChildControl,
// and every component of that kind is a ChildControl (Object::GetChildControl).
//
// The transform dispatchers get the value from before the change; the mouse dispatchers get the
// positions (scene units) the Spatial got.
class ChildListener : public IComponent
{
public:
    explicit ChildListener(Object& owner) : IComponent(owner) { AddKind(ComponentKind::ChildControl); }
    ChildListener(Object& owner, const DataStorage& data) : IComponent(owner, data)
    {
        AddKind(ComponentKind::ChildControl);
    }

    virtual void DispatchChildPositionChange(Object& child, const Vector& previous) = 0;
    virtual void DispatchChildAnchorChange(Object& child, const Anchor& previous) = 0;
    virtual void DispatchChildAngleChange(Object& child, Angle previous) = 0;
    virtual void DispatchChildScaleChange(Object& child, const Scale& previous) = 0;
    virtual void DispatchChildAlphaChange(Object& child, Alpha previous) = 0;

    virtual void DispatchChildMouseEnter(Object& child, const Vector& position) = 0;
    virtual void DispatchChildMouseLeave(Object& child, const Vector& position) = 0;
    virtual void DispatchChildMouseDown(Object& child, MouseButton::Type button, const Vector& position) = 0;
    virtual void DispatchChildMouseUp(Object& child, MouseButton::Type button, const Vector& position) = 0;
    virtual void DispatchChildMouseWheel(Object& child, int delta) = 0;
    virtual void DispatchChildMouseMove(Object& child, const Vector& position, const Vector& movement) = 0;
};

// The listener of the nearest ancestor of the object (its parent first) that has one, or null.
ChildListener* FindParentListener(const Object& object);

} // namespace Components
} // namespace Kavo
