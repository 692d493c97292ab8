/*
 * Walks an input event down the object tree. ProcessInputEvent offers it to its own object first
 * and then, if it is unhandled and no component holds the focus for its type, to the children,
 * whose Inputs repeat the same steps. Results travel back up as one flag.
 */
#include "Kavo/object/Components/Input.h"

#include "Kavo/application/IGame.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/ScriptCall.h"

namespace Kavo
{
namespace Components
{

Input::Input(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::Input);
}

Input::Input(Object& owner, const DataStorage&) : Input(owner) {}

Input::~Input()
{
    // The game may already be gone when the last components are destroyed.
    if (IGame* game = GetGame())
        game->OnInputComponentDestroyed(this);
}

int Input::GetUsedmemory() const
{
    return GetBaseUsedMemory();
}

std::string Input::GetType() const
{
    return "Kavo::Components::Input";
}

void Input::OnInputEvent(const InputEvent&, bool&) {}

bool Input::ProcessInputEvent(const InputEvent& delivered)
{
    // Handlers may change whatever the caller's event lives in.
    const InputEvent event = delivered;
    Object& owner = GetObject();
    ObjectPtr keepOwner = owner.LockSelf();
    boost::shared_ptr<IComponent> keepSelf = LockSelf();
    // A disabled Input skips only its own object; the event still goes on to the children.
    if (enabled.Get() && OfferToObject(event))
        return true;
    IGame* game = GetGame();
    // Asked after the offer, so a handler that has just given a component the focus also stops the
    // walk.
    if (game && game->GetFocusedInputComponent(event.type))
        return false;
    return PassInputEventToChildren(owner, event);
}

bool Input::OfferToObject(const InputEvent& event)
{
    bool handled = false;
    OnInputEvent(event, handled);
    Object& owner = GetObject();
    // A handler that ends without an answer or fails is reported and leaves the event unhandled.
    if (Script* script = owner.GetScript())
        if (script->CallHandlerOr(false, "OnInputEvent", event))
            handled = true;
    ChildControl* control = owner.GetChildControl();
    if (!control)
        return handled;
    // Reached even when the event is already handled, and the dispatches do not change the answer:
    // a key that only the ChildControl reacts to still counts as unhandled.
    switch (event.type)
    {
    case InputEventType::KeyDown:
        control->DispatchKeyDown(owner, event.key);
        break;
    case InputEventType::KeyUp:
        control->DispatchKeyUp(owner, event.key);
        break;
    case InputEventType::Character:
        control->DispatchCharacter(owner, event.character);
        break;
    default:
        break;
    }
    return handled;
}

bool PassInputEventToChildren(Object& object, const InputEvent& event)
{
    bool taken = false;
    for (const ObjectPtr& child : object.WalkChildren())
    {
        if (!child->pipes.input.Get())
            continue;
        // The call stands left of the "or" on purpose: with taken first, one child that took the
        // event would keep the later ones from receiving it.
        if (Input* input = child->GetInput())
            taken = input->ProcessInputEvent(event) || taken;
        else
            taken = PassInputEventToChildren(*child, event) || taken;
    }
    return taken;
}

} // namespace Components
} // namespace Kavo
