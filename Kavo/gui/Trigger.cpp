/*
 * Adds an on/off flag to a control and swaps between its basic states and a second, pressed set. A
 * left release whose press began here toggles the flag through SetPressed, which sets the flag,
 * then switches the look, then fires the change callback. The mouse handlers let Control act first
 * and add their own reaction for the pressed set, marking the event as handled.
 */
#include "Kavo/gui/Trigger.h"

#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{
namespace GUI
{

Trigger::Trigger(const std::string& modelPath) : Control(modelPath)
{
    PullData(false);
}

bool Trigger::PullDataFrom(Model& model, bool withBases)
{
    bool result = true;
    if (withBases)
        result = Control::PullDataFrom(model, true);
    isPressed = model.GetInheritedBool("IsPressed", false);
    // The pointer is null when the model has no such record. CreateStates still yields a set,
    // perhaps without any look, which StatesWhilePressed checks for.
    const DataStorage* record =
        model.Has("PressedStates") ? &model.GetDataHolding("PressedStates").GetData("PressedStates") : nullptr;
    pressedStates = CreateStates(record);
    pressedStates->SetStateRequest(pressedStates->default_);
    // The flag is loaded directly and not through SetPressed, so pulling data does not call
    // FirePressedStateChange from here.
    if (isPressed)
        SetCurrentStates(StatesWhilePressed());
    else
        SetShown(*pressedStates, false);
    return result;
}

void Trigger::PushControlData(bool withBases)
{
    Control::PushControlData(withBases);
    GetModel().GetData().Set("IsPressed", isPressed, false);
    GetModel().GetData().Set("PressedStates", MakeStatesRecord(*pressedStates));
}

Trigger::BasicStatesPtr Trigger::StatesWhilePressed() const
{
    const States& p = *pressedStates;
    // One state with a look is enough for the pressed set to be used.
    const bool hasLook = p.disabled || p.default_ || p.hover || p.pressed || p.drag;
    return hasLook ? pressedStates : GetBasicStates();
}

// The flag is set before the look switches, so OnPressedStateChanged sees it; a trigger without a
// pressed look keeps its states but still hears the change.
void Trigger::SetPressed(bool pressed)
{
    const bool changed = isPressed != pressed;
    isPressed = pressed;
    const StatesPtr target = pressed ? StatesWhilePressed() : GetBasicStates();
    // Without a pressed look the target is the basic set both ways, so nothing is switched and the
    // change has to be announced by the direct call.
    if (target != GetCurrentStates())
        SetCurrentStates(target);
    else if (changed)
        OnPressedStateChanged();
    if (changed)
        FirePressedStateChange(pressed);
}

void Trigger::FirePressedStateChange(bool)
{
    if (OnPressedStateChange)
        OnPressedStateChange();
}

void Trigger::HandleMouseEnter(Object& source, bool& handled, const Vector& position)
{
    Control::HandleMouseEnter(source, handled, position);
}

void Trigger::HandleMouseLeave(Object& source, bool& handled, const Vector& position)
{
    Control::HandleMouseLeave(source, handled, position);
}

void Trigger::HandleMouseMove(Object& source, bool& handled, const Vector& position, const Vector& movement)
{
    Control::HandleMouseMove(source, handled, position, movement);
}

void Trigger::HandleMouseDown(Object& source, bool& handled, MouseButton::Type button, const Vector& position)
{
    Control::HandleMouseDown(source, handled, button, position);
    // While the basic set is shown, Control's handling above is all that happens.
    if (GetCurrentStates() != pressedStates)
        return;
    pressedStates->SetStateRequest(pressedStates->pressed);
    if (OnMouseDown)
        OnMouseDown(button, position);
    // The press is the trigger's: it does not travel on to an enclosing control.
    handled = true;
}

void Trigger::HandleMouseUp(Object& source, bool& handled, MouseButton::Type button, const Vector& position)
{
    // Both values are read before Control and SetPressed can change them. They let OnMouseUp below
    // fire only for a release that ends the pressed state, not for the click that began it.
    const bool wasPressed = isPressed;
    const bool basicWasCurrent = GetCurrentStates() == GetBasicStates();
    Control::HandleMouseUp(source, handled, button, position);
    if (button != MouseButton::Left || !PressBeganHere(button))
        return;
    SetPressed(!isPressed);
    pressedStates->SetStateRequest(pressedStates->hover);
    if (wasPressed && !basicWasCurrent && OnMouseUp)
        OnMouseUp(MouseButton::Left, position);
    handled = true;
}

void Trigger::HandleMouseWheel(Object& source, bool& handled, int delta)
{
    Control::HandleMouseWheel(source, handled, delta);
    if (GetCurrentStates() != pressedStates)
        return;
    if (OnMouseWheel)
        OnMouseWheel(delta);
    handled = true;
}

void UnpressTrigger(Object& focusedObject)
{
    // Objects of other types are left alone. For a text box, SetPressed(false) leads to
    // OnPressedStateChanged, which gives up the keys it holds.
    if (auto* trigger = dynamic_cast<Trigger*>(&focusedObject))
        trigger->SetPressed(false);
}

} // namespace GUI
} // namespace Kavo
