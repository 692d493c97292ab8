/*
 * Carries one event from the object it concerns up through the controllers of its ancestors until
 * one claims it or none is left. Each public dispatcher wraps its arguments in two lambdas, one
 * for the virtual handler and one for the script handler, and gives them to Dispatch, which loops
 * over DispatchHere. DispatchHere takes one controller's turn and returns the next to ask, so the
 * climb needs no recursion. ScriptListens spares the script a look-up per event by keeping a bit
 * for each handler name, tied to the script's instance id.
 */
#include "Kavo/object/Components/ChildControl.h"

#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/object/Components/ScriptCall.h"
#include "Kavo/object/ObjectMemory.h"

namespace Kavo
{
namespace Components
{

namespace
{

// Indexed by the numeric value of Event, so the order must match the enum: entry 4 is
// "OnChildAngleChange" because ChildAngleChange is 4. A new event needs its name here at the same
// position and a higher EventCount.
const char* const HandlerNames[ChildControl::EventCount] = {
    "OnChildAttach",     "OnChildDetach",    "OnChildPositionChange", "OnChildAnchorChange",
    "OnChildAngleChange", "OnChildScaleChange", "OnChildAlphaChange",  "OnChildMouseEnter",
    "OnChildMouseLeave", "OnChildMouseDown", "OnChildMouseUp",        "OnChildMouseWheel",
    "OnChildMouseMove",  "OnKeyDown",        "OnKeyUp",               "OnCharacter",
};

// ChildAngleChange (4) gives 1 << 4 = 16, and Character (15) gives 0x8000, the highest bit of the
// table. A seventeenth event would need a wider type here and for handlerTable.
std::uint16_t EventBit(ChildControl::Event event)
{
    return std::uint16_t(1u << static_cast<unsigned>(event));
}

} // namespace

ChildControl::ChildControl(Object& owner) : ChildListener(owner) {}

ChildControl::ChildControl(Object& owner, const DataStorage&) : ChildControl(owner) {}

int ChildControl::GetUsedmemory() const
{
    // Adds only the fields this class declares itself, without the padding between them.
    return GetBaseUsedMemory() + int(sizeof(tableInstanceId) + sizeof(handlerTable) + sizeof(tableBuilt));
}

std::string ChildControl::GetType() const
{
    return "Kavo::Components::ChildControl";
}

const char* ChildControl::GetHandlerName(Event event)
{
    // The cast is not range checked; the event must be one of the enumerators.
    return HandlerNames[static_cast<int>(event)];
}

ChildControl* ChildControl::GetParentController() const
{
    return GetObject().GetParentController();
}

// The bits describe the instance as it stood when the table was built. A handler added to the same
// instance afterwards is not seen until the instance id changes.
bool ChildControl::ScriptListens(Event event, const Script& script)
{
    // The id field starts at 0, so tableBuilt is what tells a table never built from one built for
    // an instance with id 0.
    if (!tableBuilt || tableInstanceId != script.GetInstanceId())
    {
        handlerTable = 0;
        // A look-up can detach the script, so the attachment is tested again before every name.
        // Stopping early leaves the remaining bits clear.
        for (int index = 0; index < EventCount && script.IsAttached(); ++index)
            if (script.HasHandler(HandlerNames[index]))
                handlerTable = std::uint16_t(handlerTable | EventBit(Event(index)));
        tableInstanceId = script.GetInstanceId();
        tableBuilt = true;
    }
    return (handlerTable & EventBit(event)) != 0;
}

// The walk up the ancestors is a loop; each step holds the object the event concerns, the
// controller and its owner, so handlers that detach or release any of them free nothing in use.
template <typename CallVirtual, typename CallScript>
void ChildControl::Dispatch(Event event, Object& object, const CallVirtual& callVirtual, const CallScript& callScript)
{
    // Held for the whole climb, since each later controller receives the same object reference
    // even if an earlier handler released it.
    ObjectPtr keepObject = object.LockSelf();
    for (ChildControl* control = this; control;)
        control = control->DispatchHere(event, callVirtual, callScript);
}

// One controller's turn: the next controller to ask, or null when the event ends here.
template <typename CallVirtual, typename CallScript>
ChildControl* ChildControl::DispatchHere(Event event, const CallVirtual& callVirtual, const CallScript& callScript)
{
    // The script of an object being destroyed has heard "OnDestroy" and lost its "o".
    if (GetObject().IsDestroying())
        return GetParentController();
    // Tested after the destroying case, so a controller whose owner is being destroyed passes
    // every event on, enabled or not. With a disabled control on the parent and an enabled one on
    // the grandparent, an attach reaches the grandparent but a mouse move reaches neither.
    if (!enabled.Get())
    {
        bool passesOn = event == Event::ChildAttach || event == Event::ChildDetach;
        return passesOn ? GetParentController() : nullptr;
    }
    // Both holds must outlast the handlers, because the return below still reads this component
    // and its owner.
    boost::shared_ptr<IComponent> keepSelf = LockSelf();
    ObjectPtr keepOwner = GetObject().LockSelf();
    bool handled = false;
    callVirtual(*this, handled);
    // The look-ups of the handlers may run the instance's __index, which may remove the Script.
    Script* script = GetObject().GetScript();
    // Without a listening script, the value set by the virtual handler stands. With one, the
    // script's answer replaces it: a virtual claim of true followed by a script answer of false
    // lets the event go on.
    if (script)
    {
        HookGuard keepScript(*script);
        // The order matters: ScriptListens may detach the script while it looks up names, so the
        // attachment is tested after it and just before the call.
        if (ScriptListens(event, *script) && script->IsAttached())
            handled = callScript(*script, GetHandlerName(event));
    }
    // The parent is looked up after the handlers have run, so a handler that moves the owner
    // elsewhere in the tree changes where the event goes next.
    return handled ? nullptr : GetParentController();
}

// The lambdas capture by reference, which is sound because Dispatch calls them before it returns
// and stores neither. The other dispatchers rely on the same.
void ChildControl::DispatchChildAttach(Object& object)
{
    Dispatch(
        Event::ChildAttach, object, [&](ChildControl& control, bool& handled) { control.OnChildAttach(object, handled); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object); });
}

void ChildControl::DispatchChildDetach(Object& object)
{
    Dispatch(
        Event::ChildDetach, object, [&](ChildControl& control, bool& handled) { control.OnChildDetach(object, handled); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object); });
}

// Every controller on the way up gets the same earlier position, not the object's current one.
void ChildControl::DispatchChildPositionChange(Object& object, const Vector& position)
{
    Dispatch(
        Event::ChildPositionChange, object,
        [&](ChildControl& control, bool& handled) { control.OnChildPositionChange(object, handled, position); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, position); });
}

void ChildControl::DispatchChildAnchorChange(Object& object, const Anchor& anchor)
{
    Dispatch(
        Event::ChildAnchorChange, object,
        [&](ChildControl& control, bool& handled) { control.OnChildAnchorChange(object, handled, anchor); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, anchor); });
}

void ChildControl::DispatchChildAngleChange(Object& object, Angle angle)
{
    Dispatch(
        Event::ChildAngleChange, object,
        [&](ChildControl& control, bool& handled) { control.OnChildAngleChange(object, handled, angle); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, angle); });
}

void ChildControl::DispatchChildScaleChange(Object& object, const Scale& scale)
{
    Dispatch(
        Event::ChildScaleChange, object,
        [&](ChildControl& control, bool& handled) { control.OnChildScaleChange(object, handled, scale); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, scale); });
}

void ChildControl::DispatchChildAlphaChange(Object& object, Alpha alpha)
{
    Dispatch(
        Event::ChildAlphaChange, object,
        [&](ChildControl& control, bool& handled) { control.OnChildAlphaChange(object, handled, alpha); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, alpha); });
}

void ChildControl::DispatchChildMouseEnter(Object& object, const Vector& position)
{
    Dispatch(
        Event::ChildMouseEnter, object,
        [&](ChildControl& control, bool& handled) { control.OnChildMouseEnter(object, handled, position); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, position); });
}

void ChildControl::DispatchChildMouseLeave(Object& object, const Vector& position)
{
    Dispatch(
        Event::ChildMouseLeave, object,
        [&](ChildControl& control, bool& handled) { control.OnChildMouseLeave(object, handled, position); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, position); });
}

// The virtual handler gets the typed button, while the script gets it as a plain integer.
void ChildControl::DispatchChildMouseDown(Object& object, MouseButton::Type button, const Vector& position)
{
    Dispatch(
        Event::ChildMouseDown, object,
        [&](ChildControl& control, bool& handled) { control.OnChildMouseDown(object, handled, button, position); },
        [&](Script& script, const char* name)
        { return script.CallHandlerOr(false, name, object, int(button), position); });
}

void ChildControl::DispatchChildMouseUp(Object& object, MouseButton::Type button, const Vector& position)
{
    Dispatch(
        Event::ChildMouseUp, object,
        [&](ChildControl& control, bool& handled) { control.OnChildMouseUp(object, handled, button, position); },
        [&](Script& script, const char* name)
        { return script.CallHandlerOr(false, name, object, int(button), position); });
}

void ChildControl::DispatchChildMouseWheel(Object& object, int wheel)
{
    Dispatch(
        Event::ChildMouseWheel, object,
        [&](ChildControl& control, bool& handled) { control.OnChildMouseWheel(object, handled, wheel); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, wheel); });
}

void ChildControl::DispatchChildMouseMove(Object& object, const Vector& position, const Vector& movement)
{
    Dispatch(
        Event::ChildMouseMove, object,
        [&](ChildControl& control, bool& handled) { control.OnChildMouseMove(object, handled, position, movement); },
        [&](Script& script, const char* name)
        { return script.CallHandlerOr(false, name, object, position, movement); });
}

void ChildControl::DispatchKeyDown(Object& object, KeyCode::Type key)
{
    Dispatch(
        Event::KeyDown, object, [&](ChildControl& control, bool& handled) { control.OnKeyDown(object, handled, key); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, int(key)); });
}

void ChildControl::DispatchKeyUp(Object& object, KeyCode::Type key)
{
    Dispatch(
        Event::KeyUp, object, [&](ChildControl& control, bool& handled) { control.OnKeyUp(object, handled, key); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, int(key)); });
}

// Converted to int so that the script receives a character code rather than a string: 'A' arrives
// as 65.
void ChildControl::DispatchCharacter(Object& object, wchar_t character)
{
    Dispatch(
        Event::Character, object,
        [&](ChildControl& control, bool& handled) { control.OnCharacter(object, handled, character); },
        [&](Script& script, const char* name) { return script.CallHandlerOr(false, name, object, int(character)); });
}

// These defaults leave handled at the false DispatchHere gave it, so a plain ChildControl claims
// an event only through its owner's script.
void ChildControl::OnChildAttach(Object&, bool&) {}
void ChildControl::OnChildDetach(Object&, bool&) {}
void ChildControl::OnChildPositionChange(Object&, bool&, const Vector&) {}
void ChildControl::OnChildAnchorChange(Object&, bool&, const Anchor&) {}
void ChildControl::OnChildAngleChange(Object&, bool&, const Angle&) {}
void ChildControl::OnChildScaleChange(Object&, bool&, const Scale&) {}
void ChildControl::OnChildAlphaChange(Object&, bool&, const Alpha&) {}
void ChildControl::OnChildMouseEnter(Object&, bool&, const Vector&) {}
void ChildControl::OnChildMouseLeave(Object&, bool&, const Vector&) {}
void ChildControl::OnChildMouseDown(Object&, bool&, MouseButton::Type, const Vector&) {}
void ChildControl::OnChildMouseUp(Object&, bool&, MouseButton::Type, const Vector&) {}
void ChildControl::OnChildMouseWheel(Object&, bool&, int) {}
void ChildControl::OnChildMouseMove(Object&, bool&, const Vector&, const Vector&) {}
void ChildControl::OnKeyDown(Object&, bool&, KeyCode::Type) {}
void ChildControl::OnKeyUp(Object&, bool&, KeyCode::Type) {}
void ChildControl::OnCharacter(Object&, bool&, wchar_t) {}

} // namespace Components

// Starts at the parent, so the object's own control is never the answer. With controls on A and B
// in the chain A > B > C, C yields B, B yields A and A yields null. A disabled control is returned
// too; DispatchHere decides what it does with the event.
Components::ChildControl* Object::GetParentController() const
{
    for (Object* ancestor = parentPointer; ancestor; ancestor = ancestor->parentPointer)
        if (Components::ChildControl* control = ancestor->GetChildControl())
            return control;
    return nullptr;
}

} // namespace Kavo
