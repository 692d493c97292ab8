#include "Kavo/object/Components/Update/FrameAnimation.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/resources/DataStorage.h"

#include <algorithm>
#include <cmath>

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

// Steps are counted, not taken one by one: the frame shown is the one that taking them would show,
// however many periods an update spans (a huge frame rate must not cost one step per period).
void FrameAnimation::OnUpdate(float elapsed)
{
    const float period = GetUpdatePeriod();
    const float time = clock + elapsed;
    if (!std::isfinite(time))
    {
        clock = 0;
        return;
    }
    const int count = GetFrameCount();
    if (count <= 0 || !enabled.Get() || (period > 0 && time < period))
    {
        clock = time;
        ApplyFinishFlags();
        return;
    }
    // Without a period a cyclic animation takes one step per update and a run that is not cyclic
    // goes to its end.
    double steps = 1;
    double left = time;
    if (period > 0)
    {
        steps = std::min(std::floor(double(time) / double(period)), MaxCountedSteps);
        left = std::max(0.0, double(time) - steps * double(period));
    }
    // Showing a frame, switching off and the finish callback may remove the component or release
    // its object: both are kept until the step is over.
    HookGuard guard(*this);
    boost::shared_ptr<IComponent> keepAlive;
    if (isCyclic)
    {
        StepCyclic(steps, count);
        clock = float(left);
    }
    else
        StepToEnd(period > 0 ? steps : MaxCountedSteps, count, period, time, keepAlive);
    ApplyFinishFlags();
}

void FrameAnimation::StepCyclic(double steps, int count)
{
    // A frame outside the run (none shown yet) is left with one ordinary step.
    if (index < 0 || index >= count)
    {
        StepOnce();
        steps -= 1;
    }
    if (steps < 1)
        return;
    if (!isPingPong)
    {
        const long long moved = static_cast<long long>(std::fmod(steps, double(count))) * direction;
        if (moved != 0)
            SetIndexTo(Wrap(int((index + moved) % count), count));
        return;
    }
    if (count == 1)
    {
        // Every step turns round on the one frame.
        if (std::fmod(steps, 2.0) != 0)
            direction = -direction;
        return;
    }
    // Back and forth, a place on a round of 2 (count - 1) steps: frame i going forward is place i,
    // going backward place 2 (count - 1) - i (the first frame is place 0 either way).
    const long long round = 2LL * (count - 1);
    const long long place = direction > 0 ? index : (round - index) % round;
    const long long moved = static_cast<long long>(std::fmod(steps, double(round)));
    if (moved == 0)
        return;
    const long long reached = (place + moved) % round;
    if (reached == 0)
        direction = -1;
    else if (reached < count)
        direction = 1;
    else
        direction = -1;
    SetIndexTo(int(reached < count ? reached : round - reached));
}

void FrameAnimation::StepToEnd(double steps, int count, float period, float time,
                               boost::shared_ptr<IComponent>& keepAlive)
{
    // The frames it can still move through before the step that ends the run.
    long long moves = 0;
    if (direction > 0 && index >= -1 && index < count - 1)
        moves = count - 1 - index;
    else if (direction < 0 && index >= 1 && index <= count)
        moves = index;
    if (steps <= double(moves))
    {
        if (steps >= 1)
            SetIndexTo(int(index + static_cast<long long>(steps) * direction));
        clock = period > 0 ? float(double(time) - steps * double(period)) : time;
        return;
    }
    if (moves > 0)
        SetIndexTo(int(index + moves * direction));
    // The step that finds no further frame takes a period too; what is left stays on the clock, and
    // a callback that restarts the run waits for the next update.
    const float left = period > 0 ? float(std::max(0.0, double(time) - double(moves + 1) * double(period))) : time;
    enabled.Set(false);
    if (!OnFinish.empty())
    {
        keepAlive = LockSelf();
        const Callback call = OnFinish;
        call();
    }
    clock = left;
}

void FrameAnimation::SetProgressTo(float progress)
{
    const int count = GetFrameCount();
    if (count <= 0 || !std::isfinite(progress))
        return;
    if (direction < 0)
        progress = 1 - progress;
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
