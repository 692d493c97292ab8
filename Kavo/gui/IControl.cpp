/*
 * Gives a control one parts root per load, the component that routes events into it, and the
 * switching between looks. SetCurrentStates chooses which states object is on, and within that
 * object SetStateRequest chooses the one state that is on. Both remember their choice through weak
 * pointers, so a look that has been destroyed reads as null and is not switched off.
 */
#include "Kavo/gui/IControl.h"

#include "Kavo/gui/IControlChildControl.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"

namespace Kavo
{
namespace GUI
{

void SetShown(Object& object, bool shown)
{
    object.pipes.input.Set(shown);
    object.pipes.render.Set(shown);
}

IControl::IControl(const std::string& modelPath) : Object(modelPath)
{
    enabled.SetOnChange([this] { UpdateStates(); });
    PullData(false);
}

bool IControl::PullDataFrom(Model& model, bool withBases)
{
    bool result = true;
    if (withBases)
        result = Object::PullDataFrom(model, true);
    SetIgnoreOnPush(AddComponent(new Components::IControlChildControl(*this), ""), true);
    // A reload builds a fresh look: the parts of the earlier load go, so no stale look is drawn
    // beside the new one.
    if (partsRoot)
        partsRoot->Detach();
    partsRoot = CreateEmptyObject();
    partsRoot->AttachTo(shared_from_this());
    return result;
}

void IControl::PushControlData(bool withBases)
{
    Object::PushData(withBases, false);
}

bool IControl::IsOwnPart(const ObjectPtr& object) const
{
    return object && partsRoot && object->IsAscendant(partsRoot.get());
}

void IControl::SetCurrentStates(const StatesPtr& states)
{
    StatesPtr old = currentStates.lock();
    // Setting the same states again returns before the hook, so OnPressedStateChanged hears real
    // changes only.
    if (states == old)
        return;
    if (old)
        SetShown(*old, false);
    currentStates = states;
    if (states)
        SetShown(*states, true);
    // Comes last, so an override that calls GetCurrentStates already gets the new states.
    OnPressedStateChanged();
}

IControl::IStates::IStates()
{
    AddComponent<Kavo::Components::Transform>("Transform");
}

bool IControl::IStates::SetStateRequest(const ObjectPtr& state)
{
    ObjectPtr old = currentState.lock();
    if (!state || state == old)
        return false;
    if (old)
        SetShown(*old, false);
    SetShown(*state, true);
    currentState = state;
    return true;
}

} // namespace GUI
} // namespace Kavo
