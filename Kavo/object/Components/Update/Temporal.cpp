#include "Kavo/object/Components/Update/Temporal.h"

#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/Object.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

namespace
{

// The action that keeps a delayed Temporal off: it holds the false lock itself, not in its
// callback, so that detaching the object (which empties the actions' callbacks) does not end the
// delay. Destroying the action releases the lock.
class DelayedEnabling : public Action
{
public:
    DelayedEnabling(Object& owner, float delay, Switch::LockHolder lock)
        : Action(owner, delay, Callback(), "Temporal::Temporal delayed enabling"), lock(std::move(lock))
    {
    }
    void ClearFinishCallbacks() override {}

private:
    Switch::LockHolder lock;
};

} // namespace

const char* const Temporal::DelayedEnablingName = "TemporalComponentDelayedEnabling";

Temporal::Temporal(Object& owner) : Update(owner) {}

Temporal::Temporal(Object& owner, const DataStorage& data)
    : Update(owner, data),
      removeOnFinish(data.GetBool("RemoveOnFinish", false)),
      detachObjectOnFinish(data.GetBool("DetachObjectOnFinish", false))
{
    const float delay = data.GetFloat("Delay", 0);
    if (IsValidDelay(delay, GetType() + " \"Delay\"") && delay > 0)
        ScheduleDelayedEnabling(delay);
}

void Temporal::ScheduleDelayedEnabling(float delay)
{
    Object& owner = GetObject();
    auto* action = owner.AddComponent<DelayedEnabling>(DelayedEnablingName, delay, enabled.Lock(false));
    if (!action)
        return;
    action->SetRemoveOnFinish(true);
    owner.SetIgnoreOnPush(action, true);
}

int Temporal::GetUsedmemory() const
{
    return Update::GetUsedmemory() + 2 * int(sizeof(bool));
}

void Temporal::Save(DataStorage& data) const
{
    Update::Save(data);
    data.Set("RemoveOnFinish", removeOnFinish, false);
    data.Set("DetachObjectOnFinish", detachObjectOnFinish, false);
}

std::string Temporal::GetType() const
{
    return "Kavo::Components::Temporal";
}

void Temporal::EndRun(const Callback& onFinish)
{
    // Held through the switch's and the finish callbacks, which may remove the component or
    // release the object.
    HookGuard guard(*this);
    enabled.Set(false);
    const Callback call = onFinish;
    if (!call.empty())
        call();
    ApplyFinishFlags();
}

bool Temporal::ApplyFinishFlags()
{
    if (enabled.Get())
        return false;
    // Read before the removal, which may destroy the component.
    const bool remove = removeOnFinish;
    const bool detach = detachObjectOnFinish;
    const ObjectPtr keepOwner = GetObject().LockSelf();
    if (remove)
        Remove();
    if (detach && keepOwner)
        keepOwner->Detach();
    return true;
}

} // namespace Components
} // namespace Kavo
