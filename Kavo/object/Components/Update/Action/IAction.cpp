/*
 * Runs an action's life on top of Update's ticks: OnUpdate counts the delay down, calls Run until
 * it returns false, then switches the component off.
 */
#include "Kavo/object/Components/Update/Action/IAction.h"

#include "Kavo/application/Log.h"
#include "Kavo/resources/DataStorage.h"

#include <cmath>

namespace Kavo
{
namespace Components
{

bool IsValidDelay(float delay, const std::string& caller)
{
    if (std::isfinite(delay) && delay >= 0)
        return true;
    GetLog()->WriteError(caller + ": the delay " + std::to_string(delay) +
                         " is refused (it must be a finite number of seconds, not negative)");
    return false;
}

IAction::IAction(Object& owner, float delay, const std::string& debugName)
    : Update(owner), debugName(debugName)
{
    // A refused delay leaves the member at 0, so the work starts on the first update.
    if (IsValidDelay(delay, "Action \"" + debugName + "\""))
        this->delay = delay;
}

int IAction::GetUsedmemory() const
{
    return Update::GetUsedmemory() + 2 * int(sizeof(float)) + 2 * int(sizeof(bool)) +
           int(sizeof(std::string) + debugName.capacity());
}

void IAction::Save(DataStorage& data) const
{
    data.Clear();
}

void IAction::OnUpdate(float elapsed)
{
    if (!started && delay > 0)
    {
        // The step that uses up the delay does no work: a delay of 0.5 with steps of 0.3 goes to
        // 0.2, then -0.1, and Run is first called on the third update.
        delay -= elapsed;
        return;
    }
    started = true;
    if (Run(elapsed))
        return;
    enabled.Set(false);
    if (removeOnFinish)
        Remove();
}

void IAction::SetDelay(float newDelay)
{
    if (started || !IsValidDelay(newDelay, "Action \"" + debugName + "\" SetDelay"))
        return;
    delay = newDelay;
}

} // namespace Components
} // namespace Kavo
