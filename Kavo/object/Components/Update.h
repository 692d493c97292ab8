#pragma once

#include "Kavo/object/Components/IComponent.h"

namespace Kavo
{
namespace Components
{

// The base of every component that works over time. The update pipe ticks it once per frame, in
// the order the components were added, while its object's update pipe is on; it turns the steps
// into calls of OnUpdate, every frame (period 0) or once a period has run out, with the time
// passed times its speed multiplier.
class Update : public IComponent
{
public:
    explicit Update(Object& owner);
    // Reads "UpdatePeriod", else "FPS", and "SpeedMultiplier".
    Update(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    // Writes "FPS" when the rate is whole, else "UpdatePeriod"; then "SpeedMultiplier".
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    // Called by the update pipe only: counts the step and runs OnUpdate when it is due, unless the
    // component is off.
    void Tick(float dt);
    virtual void OnUpdate(float elapsed);

    // A shorter period than the wait still pending runs OnUpdate at once with the time since the
    // last run (not while the component is off or inside its own OnUpdate).
    void SetUpdatePeriod(float newPeriod);
    float GetUpdatePeriod() const { return period; }
    // -8 means every frame.
    void SetFPS(float fps);
    // -8 when the component runs every frame.
    float GetFPS() const;
    void SetSpeedMultiplier(float multiplier) { speedMultiplier = multiplier; }
    float GetSpeedMultiplier() const { return speedMultiplier; }
    // The sum of the steps seen while on, not multiplied.
    float GetTotalUpdateTime() const { return totalUpdateTime; }

    // Empties the callbacks that report the end of a run (a detached subtree hears none).
    virtual void ClearFinishCallbacks();

    static constexpr float EveryFrame = -8;

private:
    void RunOnUpdate(float elapsed);

    float remaining = 0;
    float period = 0;
    float speedMultiplier = 1;
    float totalUpdateTime = 0;
    float sinceLastRun = 0;
    bool running = false;
};

} // namespace Components
} // namespace Kavo
