/*
 * Builds a control's state objects from its model, writes them back, and turns mouse and key
 * events into a shown state and a callback. PullDataFrom makes a States object from the "States"
 * record, requests its default state and makes it current; PushControlData stores the model paths
 * of the same objects. The enter and leave handlers work on the current states and fall back to
 * basicStates, while the press, release and wheel handlers return at once unless basicStates is
 * current. A handler that declines an event leaves `handled` as it was.
 */
#include "Kavo/gui/Control.h"

#include "Kavo/application/GameBase.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <algorithm>
#include <vector>

namespace Kavo
{
namespace GUI
{

namespace
{

// MakeStatesRecord pairs these keys with its object array by index, so both must keep the same
// order.
const char* const StateKeys[] = {"Disabled", "Default", "Hover", "Pressed", "Drag"};

// The state models being made, outermost first: a control whose state names its own model would
// otherwise build itself again without end.
std::vector<std::string>& ModelsBuildingStates()
{
    static std::vector<std::string> paths;
    return paths;
}

ObjectPtr CreateStateObject(const DataStorage* record, const char* key)
{
    if (!record || !record->Has(key))
        return {};
    const std::string path = record->GetPath(key);
    std::vector<std::string>& building = ModelsBuildingStates();
    // Say a "Hover" state names model A, so A is on the list while it is built. If that leads to a
    // control whose state names A again, the path is found here and that state stays null instead
    // of recursing.
    if (std::find(building.begin(), building.end(), path) != building.end())
    {
        GetLog()->WriteError("Control: the state \"" + std::string(key) + "\" names the model \"" + path
                             + "\" whose states are being made; the state is left out");
        return {};
    }
    building.push_back(path);
    ObjectPtr state;
    try
    {
        state = CreateObject(path, false);
    }
    catch (...)
    {
        // Without this removal a failed build would leave its path on the list, and later states
        // naming that model would be refused.
        building.pop_back();
        throw;
    }
    building.pop_back();
    return state;
}

// The game base remembers the Spatial that was under the mouse before the current one.
Components::Spatial* PreviousUnderMouse(IGame* game)
{
    auto* base = dynamic_cast<GameBase*>(game);
    return base ? base->GetPreviousSpatialComponentUnderMouse() : nullptr;
}

Object* ObjectOf(const Components::Spatial* spatial)
{
    return spatial ? const_cast<Object*>(&spatial->GetObjectConst()) : nullptr;
}

} // namespace

bool IsWithin(const Object& object, const Object* ancestor)
{
    return ancestor && object.IsAscendant(ancestor);
}

bool IsWithin(const Object& object, const ObjectPtr& ancestor)
{
    return IsWithin(object, ancestor.get());
}

Control::Control(const std::string& modelPath) : IControl(modelPath)
{
    // A Transform added here did not come from the model, so it is marked to be ignored on push.
    if (!GetTransform())
        SetIgnoreOnPush(AddComponent<Components::Transform>("Transform"), true);
    PullData(false);
}

bool Control::PullDataFrom(Model& model, bool withBases)
{
    bool result = true;
    if (withBases)
    {
        result = IControl::PullDataFrom(model, true);
        // The reload dropped the components that the model does not name.
        if (!GetTransform())
            SetIgnoreOnPush(AddComponent<Components::Transform>("Transform"), true);
    }
    // A model without "States" still gets a States object, with all five states null, so the
    // handlers can use basicStates without a null check.
    const DataStorage* record = model.Has("States") ? &model.GetDataHolding("States").GetData("States") : nullptr;
    basicStates = CreateStates(record);
    basicStates->SetStateRequest(basicStates->default_);
    SetCurrentStates(basicStates);
    LoadCaption(model);
    return result;
}

Control::BasicStatesPtr Control::CreateStates(const DataStorage* record)
{
    BasicStatesPtr states = CreateObject<States>();
    states->AttachTo(GetPartsRoot());
    ObjectPtr drag = CreateStateObject(record, "Drag");
    ObjectPtr pressed = CreateStateObject(record, "Pressed");
    ObjectPtr hover = CreateStateObject(record, "Hover");
    ObjectPtr defaultState = CreateStateObject(record, "Default");
    ObjectPtr disabled = CreateStateObject(record, "Disabled");
    states->SetStateObjects(disabled, defaultState, hover, pressed, drag);
    return states;
}

void Control::PushControlData(bool withBases)
{
    // The caption is off the tree while the base class pushes and is put back afterwards: it is
    // recorded by its model path under "Text" instead of along with the control's other parts.
    ObjectPtr captionObject = CaptionObject();
    if (captionObject)
        captionObject->Detach();
    IControl::PushControlData(withBases);
    if (captionObject)
        captionObject->AttachTo(shared_from_this());
    GetModel().GetData().Set("States", MakeStatesRecord(*basicStates));
    if (captionObject)
        GetModel().GetData().Set("Text", MakeRelativeModelPath(captionObject->GetModel().GetPath(), GetModel()));
}

DataStorage Control::MakeStatesRecord(const States& states) const
{
    DataStorage record;
    const ObjectPtr objects[] = {states.disabled, states.default_, states.hover, states.pressed, states.drag};
    for (int i = 0; i < 5; ++i)
    {
        // A missing state writes no key, so a later pull from this record leaves that state null
        // too.
        if (!objects[i])
            continue;
        const std::string& path = objects[i]->GetModel().GetPath();
        std::string relative = MakeRelativeModelPath(path, GetModel());
        // A state made from the control's own model has no relative form: its full path keeps it.
        if (relative.empty())
            relative = path;
        if (!relative.empty())
            record.Set(StateKeys[i], relative);
    }
    return record;
}

bool Control::IsOwnPart(const ObjectPtr& object) const
{
    if (IControl::IsOwnPart(object))
        return true;
    ObjectPtr caption = CaptionObject();
    return object && caption && object->IsAscendant(caption.get());
}

Control::BasicStatesPtr Control::GetCurrentControlStates() const
{
    return boost::dynamic_pointer_cast<States>(GetCurrentStates());
}

bool Control::IsWithinText(const Object& object) const
{
    return IsWithin(object, CaptionObject());
}

void Control::HandleMouseEnter(Object& source, bool& handled, const Vector& position)
{
    BasicStatesPtr current = GetCurrentControlStates();
    if (!current)
        return;
    IGame* game = GetGame();
    Object* previous = ObjectOf(PreviousUnderMouse(game));
    // Moving between the caption and the default look is not an entry: the pointer must come from
    // outside both and arrive in one of them. With no previous object it counts as coming from
    // outside.
    const bool fromOutside = !previous || !(IsWithin(*previous, current->default_) || IsWithinText(*previous));
    if (!fromOutside || !(IsWithin(source, current->default_) || IsWithinText(source)))
        return;
    if (!current->SetStateRequest(current->hover))
        basicStates->SetStateRequest(basicStates->hover);
    if (OnMouseEnter)
        OnMouseEnter(position);
    // The look under the pointer may just have been swapped without any mouse movement, so the
    // game is asked to update what lies beneath it.
    if (game)
        game->UpdateSpatialComponentUnderMouse();
    handled = true;
}

void Control::HandleMouseLeave(Object&, bool& handled, const Vector& position)
{
    BasicStatesPtr current = GetCurrentControlStates();
    if (!current)
        return;
    IGame* game = GetGame();
    Object* now = game ? ObjectOf(game->GetSpatialComponentUnderMouse()) : nullptr;
    // Pressed counts as inside along with hover and the caption, so a press that swaps the look
    // under the pointer does not read as leaving. With no game, or with nothing under the mouse,
    // the pointer has left.
    const bool left = !now
                      || !(IsWithin(*now, current->hover) || IsWithin(*now, current->pressed) || IsWithinText(*now));
    if (!left)
        return;
    if (!current->SetStateRequest(current->default_))
        basicStates->SetStateRequest(basicStates->default_);
    if (OnMouseLeave)
        OnMouseLeave(position);
    handled = true;
}

void Control::HandleMouseDown(Object&, bool& handled, MouseButton::Type button, const Vector& position)
{
    if (GetCurrentStates() != basicStates)
        return;
    basicStates->SetStateRequest(basicStates->pressed);
    if (OnMouseDown)
        OnMouseDown(button, position);
    handled = true;
}

void Control::HandleMouseUp(Object&, bool& handled, MouseButton::Type button, const Vector& position)
{
    if (GetCurrentStates() != basicStates)
        return;
    // Released over the control: hover, unless hover is missing (then default). A release while
    // hover is already shown keeps it: the pointer is still over the control.
    const ObjectPtr shown = basicStates->GetCurrentState();
    if (!(basicStates->hover && shown == basicStates->hover) && !basicStates->SetStateRequest(basicStates->hover))
        basicStates->SetStateRequest(basicStates->default_);
    // The look has been settled by now in either case. For a press that began elsewhere the
    // release ends here, without the callback and with `handled` untouched.
    if (!PressBeganHere(button))
        return;
    if (OnMouseUp)
        OnMouseUp(button, position);
    handled = true;
}

bool Control::PressBeganHere(MouseButton::Type button) const
{
    const auto* base = dynamic_cast<const GameBase*>(GetGame());
    if (!base)
        return true;
    const ObjectPtr origin = base->GetPressOrigin(button);
    // A press with no recorded origin does not count as begun here.
    return origin && IsOwnPart(origin);
}

void Control::HandleMouseWheel(Object&, bool& handled, int delta)
{
    if (GetCurrentStates() != basicStates)
        return;
    if (OnMouseWheel)
        OnMouseWheel(delta);
    handled = true;
}

// Movement changes no state and leaves `handled` as it was, so the event is not claimed.
void Control::HandleMouseMove(Object&, bool&, const Vector&, const Vector&)
{
}

// This handler and the next two ignore which states are current, and mark the event handled even
// when no callback is set.
void Control::HandleKeyDown(Object&, bool& handled, KeyCode::Type key)
{
    if (OnKeyDown)
        OnKeyDown(key);
    handled = true;
}

void Control::HandleKeyUp(Object&, bool& handled, KeyCode::Type key)
{
    if (OnKeyUp)
        OnKeyUp(key);
    handled = true;
}

void Control::HandleCharacter(Object&, bool& handled, wchar_t character)
{
    if (OnCharacter)
        OnCharacter(character);
    handled = true;
}

void Control::UpdateStates()
{
    // Does nothing before basicStates exists or while other states are current.
    if (!basicStates || GetCurrentStates() != basicStates)
        return;
    basicStates->SetStateRequest(enabled.Get() ? basicStates->default_ : basicStates->disabled);
}

bool Control::LacksCaption(const char* operation) const
{
    if (text)
        return false;
    if (!reportedNoCaption)
    {
        reportedNoCaption = true;
        GetLog()->WriteWarning("Control \"" + GetName() + "\" (" + GetModel().GetPath() + ") has no \"Text\": "
                               + operation + " works on an empty text");
    }
    return true;
}

void Control::States::SetStateObjects(const ObjectPtr& disabledState, const ObjectPtr& defaultState,
                                      const ObjectPtr& hoverState, const ObjectPtr& pressedState,
                                      const ObjectPtr& dragState)
{
    disabled = disabledState;
    default_ = defaultState;
    hover = hoverState;
    pressed = pressedState;
    drag = dragState;
    // All are hidden before the first is attached, so none joins the tree shown; SetStateRequest
    // picks the visible one later. Null entries are states that were not made.
    const ObjectPtr all[] = {disabled, default_, hover, pressed, drag};
    for (const ObjectPtr& state : all)
        if (state)
            SetShown(*state, false);
    ObjectPtr self = shared_from_this();
    for (const ObjectPtr& state : all)
        if (state)
            state->AttachTo(self);
}

} // namespace GUI
} // namespace Kavo
