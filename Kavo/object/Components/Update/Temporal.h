#pragma once

#include "Kavo/object/Components/Update.h"

#include <boost/function.hpp>

namespace Kavo
{
namespace Components
{

// The base of every component with a finite run (animations, changers, audio, video). It keeps
// the two end-of-run flags and the start delay, and applies the end-of-run rule for its
// subclasses.
//
// A "Delay" in its data keeps the component off from the start: a hidden Action on the owner
// holds a false lock on its Enabled switch until the delay has run out. The lock lives in that
// action, survives the owner being detached, and releases nothing once the component is gone;
// the delay is not saved, and Save writes the Enabled value the owner set, not the lock.
class Temporal : public Update
{
public:
    using Callback = boost::function<void()>;

    explicit Temporal(Object& owner);
    // Reads "RemoveOnFinish", "DetachObjectOnFinish" and "Delay" after the keys of Update. A delay
    // that is negative, NaN or infinite is refused with an error row (no delay).
    Temporal(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    // Writes "RemoveOnFinish" and "DetachObjectOnFinish"; never "Delay".
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    void SetRemoveOnFinish(bool remove) { removeOnFinish = remove; }
    bool GetRemoveOnFinish() const { return removeOnFinish; }
    void SetDetachObjectOnFinish(bool detach) { detachObjectOnFinish = detach; }
    bool GetDetachObjectOnFinish() const { return detachObjectOnFinish; }

    // The name of the hidden action that ends the start delay.
    static const char* const DelayedEnablingName;

protected:
    // The end of a run: switches the component off, calls the finish callback (a copy of it, when
    // set), then applies the flags as ApplyFinishFlags does. A callback that switches the
    // component on again prevents the removal and the detaching. The component may be destroyed
    // within the call: the caller touches nothing of it afterwards.
    void EndRun(const Callback& onFinish);
    // When the component is off: removes it from its object (removeOnFinish), then detaches the
    // object from its parent (detachObjectOnFinish). Returns false, doing nothing, while it is on.
    // The component may be destroyed within the call.
    bool ApplyFinishFlags();

private:
    void ScheduleDelayedEnabling(float delay);

    bool removeOnFinish = false;
    bool detachObjectOnFinish = false;
};

} // namespace Components
} // namespace Kavo
