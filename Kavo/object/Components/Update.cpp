#include "Kavo/object/Components/Update.h"

#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/resources/DataStorage.h"

#include <cmath>

namespace Kavo
{
namespace Components
{

Update::Update(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::Update);
}

Update::Update(Object& owner, const DataStorage& data) : IComponent(owner, data)
{
    AddKind(ComponentKind::Update);
    period = remaining = data.GetFloat("UpdatePeriod", 0);
    if (period == 0 && data.Has("FPS"))
        SetFPS(data.GetFloat("FPS", EveryFrame));
    speedMultiplier = data.GetFloat("SpeedMultiplier", 1);
}

int Update::GetUsedmemory() const
{
    return GetBaseUsedMemory() + 5 * int(sizeof(float)) + int(sizeof(bool));
}

void Update::Save(DataStorage& data) const
{
    IComponent::Save(data);
    const float fps = GetFPS();
    // Only one of the two keys: a stale one would win over the other on the next load.
    if (fps > 0 && fps == std::floor(fps))
    {
        data.Set("FPS", fps);
        data.Remove("UpdatePeriod");
    }
    else
    {
        data.Set("UpdatePeriod", period, 0.0f);
        data.Remove("FPS");
    }
    data.Set("SpeedMultiplier", speedMultiplier, 1.0f);
}

std::string Update::GetType() const
{
    return "Kavo::Components::Update";
}

void Update::Tick(float dt)
{
    if (!enabled.Get())
        return;
    totalUpdateTime += dt;
    if (remaining == 0)
    {
        remaining = period;
        RunOnUpdate(dt);
    }
    else if (remaining > dt)
    {
        remaining -= dt;
        sinceLastRun += dt;
    }
    else if (remaining < dt)
    {
        // The time since the last run; what the step brings beyond the period is not carried over.
        const float elapsed = period - remaining + dt;
        remaining = period;
        RunOnUpdate(elapsed);
    }
    else
    {
        remaining = period;
        RunOnUpdate(period);
    }
}

void Update::RunOnUpdate(float elapsed)
{
    sinceLastRun = 0;
    const bool outer = !running;
    running = true;
    OnUpdate(elapsed * speedMultiplier);
    if (outer)
        running = false;
}

void Update::OnUpdate(float) {}

void Update::SetUpdatePeriod(float newPeriod)
{
    const float difference = newPeriod - period;
    period = newPeriod;
    if (difference > 0)
        remaining += difference;
    else if (difference < 0 && remaining - newPeriod > 0)
    {
        remaining = newPeriod;
        if (enabled.Get() && !running)
        {
            // Called from outside the update pass: a run that ends may remove the component or
            // release its object.
            HookGuard guard(*this);
            RunOnUpdate(sinceLastRun);
        }
    }
}

void Update::SetFPS(float fps)
{
    if (fps == EveryFrame)
    {
        SetUpdatePeriod(0);
        remaining = period = 0;
    }
    else
        SetUpdatePeriod(1.0f / fps);
}

float Update::GetFPS() const
{
    return period == 0 ? EveryFrame : 1.0f / period;
}

void Update::ClearFinishCallbacks() {}

} // namespace Components
} // namespace Kavo
