#pragma once

#include "Kavo/object/Components/IComponent.h"

namespace Kavo
{
namespace Components
{

// The base of every component that works over time: the update pipe ticks it once per frame, in
// the order the components were added, while its object's update pipe is on.
class Update : public IComponent
{
public:
    explicit Update(Object& owner);
    Update(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    std::string GetType() const override;

    // Called by the update pipe only: runs OnUpdate with the step unless the component is off.
    void Tick(float dt);
    virtual void OnUpdate(float elapsed);

    // Empties the callbacks that report the end of a run (a detached subtree hears none).
    virtual void ClearFinishCallbacks();
};

} // namespace Components
} // namespace Kavo
