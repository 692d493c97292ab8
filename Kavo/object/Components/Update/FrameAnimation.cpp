#include "Kavo/object/Components/Update/FrameAnimation.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/resources/DataStorage.h"

#include <cmath>
#include <optional>

namespace Kavo
{
namespace Components
{

FrameAnimation::FrameAnimation(Object& owner, bool cyclic, int firstIndex)
    : Temporal(owner), isCyclic(cyclic), index(firstIndex)
{
}

FrameAnimation::FrameAnimation(Object& owner, const DataStorage& data, bool defaultCyclic, int firstIndex)
    : Temporal(owner, data),
      isCyclic(data.GetBool("IsCyclic", defaultCyclic)),
      isPingPong(data.GetBool("IsPingPong", false)),
      direction(data.GetBool("IsForward", true) ? 1 : -1),
      index(firstIndex)
{
}

int FrameAnimation::Wrap(int target, int count)
{
    const int wrapped = target % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

int FrameAnimation::StartIndex(bool random, int given, int count)
{
    return random && count > 0 ? random_int(0, count - 1) : given;
}

bool FrameAnimation::StepOnce()
{
    const int next = index + direction;
    if (next >= 0 && next < GetFrameCount())
    {
        SetIndexBy(direction);
        return true;
    }
    if (!isCyclic)
        return false;
    if (isPingPong)
        direction = -direction;
    SetIndexBy(direction);
    return true;
}

void FrameAnimation::OnUpdate(float elapsed)
{
    const float period = GetUpdatePeriod();
    float time = clock + elapsed;
    if (!std::isfinite(time))
    {
        clock = 0;
        return;
    }
    // Showing a frame, switching off and the finish callback may remove the component or release
    // its object: both are kept until the step is over.
    std::optional<HookGuard> guard;
    while (time >= period && enabled.Get() && GetFrameCount() > 0)
    {
        if (!guard)
            guard.emplace(*this);
        time -= period;
        const bool running = StepOnce();
        if (!running)
        {
            enabled.Set(false);
            if (!OnFinish.empty())
            {
                const Callback call = OnFinish;
                call();
            }
        }
        // Without a period an animation takes one step per update, and a run that ended (and a
        // callback restarted) waits for the next update.
        if (!(period > 0) && (isCyclic || !running))
            break;
    }
    clock = time;
    ApplyFinishFlags();
}

void FrameAnimation::SetProgressTo(float progress)
{
    const int count = GetFrameCount();
    if (count <= 0 || !std::isfinite(progress))
        return;
    if (direction < 0)
        progress = 1 - progress;
    HookGuard guard(*this); // showing a frame may run a script
    if (progress == 0)
        SetIndexTo(0);
    else if (progress == 1)
        SetIndexTo(count - 1);
    else
    {
        const float frames = float(count) * progress;
        const float whole = std::trunc(frames);
        SetIndexTo(int(std::fmod(whole, float(count))));
        clock = GetDuration() * (frames - whole) / float(count);
    }
}

float FrameAnimation::GetDuration() const
{
    return float(GetFrameCount()) / GetFPS();
}

} // namespace Components
} // namespace Kavo
