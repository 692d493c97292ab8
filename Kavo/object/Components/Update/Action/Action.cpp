#include "Kavo/object/Components/Update/Action/Action.h"

namespace Kavo
{
namespace Components
{

Action::Action(Object& owner) : Action(owner, 0, Callback(), "Action created by the object factory") {}

Action::Action(Object& owner, float delay, const Callback& callback, const std::string& debugName)
    : IAction(owner, delay, debugName), OnFinish(callback)
{
}

int Action::GetUsedmemory() const
{
    return IAction::GetUsedmemory() + int(sizeof(Callback) + sizeof(bool));
}

std::string Action::GetType() const
{
    return "Kavo::Components::Action";
}

// Runs once, also when the first step after the delay is zero.
bool Action::Run(float elapsed)
{
    if (ran)
        return false;
    ran = true;
    runLength -= elapsed;
    Execute(elapsed);
    return true;
}

void Action::Execute(float)
{
    // The callback may replace itself or remove the action: it runs from a copy.
    const Callback call = OnFinish;
    if (!call.empty())
        call();
}

void Action::ClearFinishCallbacks()
{
    OnFinish.clear();
}

} // namespace Components
} // namespace Kavo
