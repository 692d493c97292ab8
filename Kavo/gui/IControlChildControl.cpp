/*
 * Stands between the ChildControl event hooks and the control's Handle operations. A mouse event
 * must pass two tests, that the control is enabled and that the source is one of its own parts;
 * key and character events need only the first. The handled flag travels by reference, so a
 * handler's change to it reaches the caller, and an event that fails a test leaves it untouched.
 */
#include "Kavo/gui/IControlChildControl.h"

#include "Kavo/gui/IControl.h"

namespace Kavo
{
namespace GUI
{
namespace Components
{

IControlChildControl::IControlChildControl(IControl& owner) : ChildControl(owner), control(owner)
{
}

bool IControlChildControl::IsOwnPart(Object& source) const
{
    // The control decides through its virtual IsOwnPart, so a derived control can change what
    // counts as its part. The base version answers false for a null pointer.
    return control.IsOwnPart(source.LockSelf());
}

bool IControlChildControl::AcceptsMouseFrom(Object& source) const
{
    // The switch is read anew for each event: a control disabled between a press and its release
    // gets the press but not the release.
    return control.enabled.Get() && IsOwnPart(source);
}

void IControlChildControl::OnChildMouseEnter(Object& object, bool& handled, const Vector& position)
{
    if (AcceptsMouseFrom(object))
        control.HandleMouseEnter(object, handled, position);
}

void IControlChildControl::OnChildMouseLeave(Object& object, bool& handled, const Vector& position)
{
    if (AcceptsMouseFrom(object))
        control.HandleMouseLeave(object, handled, position);
}

void IControlChildControl::OnChildMouseDown(Object& object, bool& handled, MouseButton::Type button,
                                            const Vector& position)
{
    if (AcceptsMouseFrom(object))
        control.HandleMouseDown(object, handled, button, position);
}

void IControlChildControl::OnChildMouseUp(Object& object, bool& handled, MouseButton::Type button,
                                          const Vector& position)
{
    if (AcceptsMouseFrom(object))
        control.HandleMouseUp(object, handled, button, position);
}

void IControlChildControl::OnChildMouseWheel(Object& object, bool& handled, int wheel)
{
    if (AcceptsMouseFrom(object))
        control.HandleMouseWheel(object, handled, wheel);
}

void IControlChildControl::OnChildMouseMove(Object& object, bool& handled, const Vector& position,
                                            const Vector& movement)
{
    if (AcceptsMouseFrom(object))
        control.HandleMouseMove(object, handled, position, movement);
}

void IControlChildControl::OnKeyDown(Object& object, bool& handled, KeyCode::Type key)
{
    if (control.enabled.Get())
        control.HandleKeyDown(object, handled, key);
}

void IControlChildControl::OnKeyUp(Object& object, bool& handled, KeyCode::Type key)
{
    if (control.enabled.Get())
        control.HandleKeyUp(object, handled, key);
}

void IControlChildControl::OnCharacter(Object& object, bool& handled, wchar_t character)
{
    if (control.enabled.Get())
        control.HandleCharacter(object, handled, character);
}

} // namespace Components
} // namespace GUI
} // namespace Kavo
