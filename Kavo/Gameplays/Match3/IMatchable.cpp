/*
 * Decides whether two items match and switches the one visual state an item shows. Loading reads
 * the match keys, builds a hidden child object for each state key the model has, and then shows
 * NotSelected. The event methods go through Show to SetState, which switches the pipes at once or
 * leaves the switch to the end of the running animation. Hooks can re-enter the item, so loads
 * carry a counter and SetState works on held copies.
 */
#include "Kavo/Gameplays/Match3/IMatchable.h"

#include "Kavo/Gameplays/Match3/StateAnimation.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/Components/ScriptCall.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{
namespace Match3
{

namespace
{

// The order follows the State enum, because a state's number indexes both this table and the
// states array.
const char* const stateKeys[IMatchable::StateCount] = {
    "NotSelected", "NotSelectedMouseOver", "Selected",      "Moving",
    "Matched",     "WrongMove",            "LevelFinished", "Sleeping",
};

void SetPipes(Object& object, bool on)
{
    object.pipes.update.Set(on);
    object.pipes.render.Set(on);
    object.pipes.input.Set(on);
}

// The order of the checks is the rule: Forbidden beats Any, so Forbidden against Any is false, and
// Any beats the rest. SameName against AnyOnUserSwap falls to the last line and matches on a user
// swap alone, whatever the names.
bool TableSaysMatching(MatchCondition::Type a, MatchCondition::Type b, bool sameName, bool userSwap)
{
    using namespace MatchCondition;
    if (a == Forbidden || b == Forbidden)
        return false;
    if (a == Any || b == Any)
        return true;
    if (a == SameName && b == SameName)
        return sameName;
    return userSwap; // SameName or AnyOnUserSwap against AnyOnUserSwap
}

} // namespace

IMatchable::IMatchable(const std::string& modelPath) : ICellItem(modelPath)
{
    IMatchable::PullDataFrom(GetModel(), false);
}

const char* IMatchable::GetStateKey(State state)
{
    return stateKeys[state];
}

bool IMatchable::PullDataFrom(Model& model, bool withBase)
{
    if (withBase)
        ICellItem::PullDataFrom(model, withBase);
    LoadMatchKeys(model);
    LoadStates(model);
    SetState(states[NotSelected], false);
    return true;
}

void IMatchable::LoadMatchKeys(Model& model)
{
    matchCondition = MatchCondition::Type(model.GetInheritedInt("MatchCondition", MatchCondition::SameName));
    rotateSpeed = model.GetInheritedFloat("RotateSpeed", 0);
    maxAngle = model.GetInheritedFloat("MaxAngle", 0);
}

// Detach and attach hooks may load the item again: the later load's states stand, and this one
// stops.
void IMatchable::LoadStates(Model& model)
{
    const unsigned load = ++stateLoads;
    DropStates();
    const ObjectPtr self = shared_from_this();
    for (int index = 0; index < StateCount; ++index)
    {
        if (stateLoads != load)
            return;
        const char* key = stateKeys[index];
        if (!model.Has(key))
            continue;
        ObjectPtr state = model.GetDataHolding(key).CreateObjectFromValue<Object>(key);
        if (!state)
            continue;
        // Switched off before attaching, so that a new state stays hidden until SetState picks it.
        SetPipes(*state, false);
        state->AttachTo(self);
        if (stateLoads != load)
        {
            // This state never reached the array, so DropStates of the later load could not have
            // removed it.
            state->Detach();
            return;
        }
        states[index] = state;
    }
}

// A reload makes the states again; the old ones leave the item, taken out first so that the
// states of a load that their hooks run stay.
void IMatchable::DropStates()
{
    // Cleared first so that the SetState after a load does not compare with, or wait for, a state
    // being removed.
    currentState.reset();
    std::array<ObjectPtr, StateCount> dropped;
    dropped.swap(states);
    for (const ObjectPtr& state : dropped)
        if (state)
            state->Detach();
}

void IMatchable::Save(bool withChildren) const
{
    ICellItem::Save(withChildren);
}

void IMatchable::PushData(bool withChildren)
{
    ICellItem::PushData(withChildren, false);
}

bool IMatchable::IsMatching(IMatchable& other, bool userSwap)
{
    if (matchCondition == MatchCondition::DeterminedByScript ||
        other.matchCondition == MatchCondition::DeterminedByScript)
        return AskScriptIsMatching(other, userSwap);
    return TableSaysMatching(matchCondition, other.matchCondition, GetName() == other.GetName(), userSwap);
}

// The script of this item decides, else the other item's; an item pair without a script, or a
// handler that fails, does not match.
bool IMatchable::AskScriptIsMatching(IMatchable& other, bool userSwap)
{
    if (Components::Script* script = GetScript())
        return script->CallHandlerOr(false, "IsMatching", other, userSwap);
    // The arguments turn round here, so each script's handler receives the item that is not its
    // own.
    if (Components::Script* script = other.GetScript())
        return script->CallHandlerOr(false, "IsMatching", *this, userSwap);
    return false;
}

bool IMatchable::IsShown(State state) const
{
    return states[state] && states[state]->pipes.render.Get();
}

bool IMatchable::IsInterruptible(const ObjectPtr& state) const
{
    return state == states[NotSelected] || state == states[NotSelectedMouseOver] || state == states[Selected] ||
           state == states[Sleeping];
}

void IMatchable::Show(State state)
{
    // With nothing shown yet, a missing state passes on to SetState, where null equals the null
    // current state and no error is written.
    if (!states[state] && currentState)
        ReportMissingState(stateKeys[state]);
    else
        SetState(states[state], false);
}

void IMatchable::OnMouseEnter()
{
    if (states[NotSelectedMouseOver] && !IsShown(Selected) && !IsShown(Moving))
        Show(NotSelectedMouseOver);
}

void IMatchable::OnMouseLeave()
{
    if (states[NotSelectedMouseOver] && !IsShown(Selected) && !IsShown(Moving))
        Show(NotSelected);
}

void IMatchable::OnSelect()
{
    if (!IsShown(Moving))
        Show(Selected);
}

void IMatchable::OnDeselect()
{
    if (!IsShown(Moving))
        Show(NotSelected);
}

void IMatchable::OnMoveStart()
{
    Show(Moving);
}

void IMatchable::OnMoveFinish()
{
    Show(NotSelected);
}

void IMatchable::OnMatched()
{
    Show(Matched);
}

void IMatchable::OnWrongMove()
{
    if (!states[WrongMove])
        return;
    // With an animated WrongMove now showing, the second call only queues NotSelected for the
    // animation's end; without an animation it replaces WrongMove at once.
    Show(WrongMove);
    Show(NotSelected);
}

void IMatchable::OnLevelFinished()
{
    Show(LevelFinished);
}

void IMatchable::OnSleep()
{
    Show(Sleeping);
}

void IMatchable::ReportMissingState(const char* key) const
{
    GetLog()->WriteError("Item \"" + GetName() + "\" (" + GetModel().GetPath() + ") has no state \"" + key +
                         "\"; it keeps the state it shows");
}

void IMatchable::SetState(const ObjectPtr& requested, bool force)
{
    // Copies, and the item held: the switches' callbacks may run scripts that release the item or
    // reload its states.
    const ObjectPtr state = requested;
    const ObjectPtr self = LockSelf();
    if (state == currentState)
        return;
    if (!state)
    {
        ReportMissingState("(none)");
        return;
    }
    StateAnimationAccess* animations = GetStateAnimationAccess();
    const bool animated = currentState && animations->HasAnimation(*currentState);
    // For example, an animated Matched state keeps showing and the new state waits, while an
    // animated Selected, being interruptible, is replaced at once.
    if (animated && !force && !IsInterruptible(currentState))
    {
        // The item may be gone by the time the animation ends.
        const ObjectWeakPtr item = shared_from_this();
        const ObjectWeakPtr next = state;
        // With the engine's access a later unforced request overwrites one still waiting here. The
        // queued switch is forced, so it passes the check above instead of queuing itself again.
        animations->SetFinishCallback(*currentState, [item, next] {
            const ObjectPtr owner = item.lock();
            const ObjectPtr wanted = next.lock();
            if (owner && wanted)
                static_cast<IMatchable&>(*owner).SetState(wanted, true);
        });
        return;
    }
    // Drops a switch still queued on the state being left, else it could fire when that animation
    // next ended.
    if (animated)
        animations->SetFinishCallback(*currentState, boost::function<void()>());
    if (const ObjectPtr previous = currentState)
        SetPipes(*previous, false);
    // Rewound while its pipes are still off, so the state starts from its first frame when it
    // appears.
    if (animations->HasAnimation(*state))
        animations->RewindToFirstFrame(*state);
    SetPipes(*state, true);
    currentState = state;
}

} // namespace Match3
} // namespace Kavo
