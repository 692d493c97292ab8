#pragma once

#include "Kavo/object/Components/Update.h"

#include <string>

namespace Kavo
{
namespace Components
{

// A delayed piece of work: it waits its delay, then runs its work on each update until the work
// reports that it is done, then switches itself off and, when asked to, removes itself from its
// object. Actions are never saved.
class IAction : public Update
{
public:
    // The debug name names the place in the program that scheduled the action.
    IAction(Object& owner, float delay, const std::string& debugName);

    int GetUsedmemory() const override;
    // Empties the record: actions are never written back.
    void Save(DataStorage& data) const override;
    void OnUpdate(float elapsed) override;

    // Returns true while the work goes on.
    virtual bool Run(float elapsed) = 0;
    virtual void Execute(float elapsed) = 0;

    // Has an effect only before the work starts. A delay that is negative, NaN or infinite is
    // refused with an error row.
    void SetDelay(float newDelay);
    float GetDelay() const { return delay; }
    // Every creator of delayed calls asks for the removal; the value given is not used.
    void SetRemoveOnFinish(bool = true) { removeOnFinish = true; }
    bool GetRemoveOnFinish() const { return removeOnFinish; }
    const std::string& GetDebugName() const { return debugName; }

protected:
    // The run budget of the work.
    float runLength = 0;

private:
    float delay = 0;
    bool removeOnFinish = false;
    bool started = false;
    std::string debugName;
};

// True for a delay an action can wait: finite and not negative. Otherwise writes an error row
// naming the caller.
bool IsValidDelay(float delay, const std::string& caller);

} // namespace Components
} // namespace Kavo
