#pragma once

#include "Kavo/object/Components/Update/Action/IAction.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>

namespace Kavo
{
namespace Components
{

// The action whose work is one call of a stored callback: every delayed call of the engine. It
// calls the callback (when set) on its first update after the delay, once, and finishes on the
// following update.
class Action : public IAction
{
public:
    using Callback = boost::function<void()>;

    // The object factory's constructor: no delay, no callback.
    explicit Action(Object& owner);
    Action(Object& owner, float delay, const Callback& callback, const std::string& debugName);

    int GetUsedmemory() const override;
    std::string GetType() const override;
    bool Run(float elapsed) override;
    void Execute(float elapsed) override;
    // A detached subtree hears no delayed calls: the callback is emptied, the action still runs.
    void ClearFinishCallbacks() override;

    Callback OnFinish;

private:
    bool ran = false;
};

// Schedules a delayed call on the object: an Action under the name (taken names get the first
// free decimal suffix), already asked to remove itself when done. Null when the object refuses
// components (it is being destroyed).
template <typename Function>
Action* AddAction(Object& object, const std::string& name, const std::string& debugName,
                  const Function& callback, float delay)
{
    Action* action = object.AddComponent<Action>(name, delay, Action::Callback(callback), debugName);
    if (action)
        action->SetRemoveOnFinish(true);
    return action;
}

} // namespace Components
} // namespace Kavo
