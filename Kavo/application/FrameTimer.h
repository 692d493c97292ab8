#pragma once

#include <functional>

namespace Kavo
{

// The step between frames: the first update gives 0, a longer pause than MaxStep gives MaxStep.
class FrameTimer
{
public:
    // Seconds of a monotonic clock.
    using Clock = std::function<double()>;

    static constexpr float MaxStep = 0.2f;

    FrameTimer();

    void Update();

    float GetDelta() const { return delta; }
    float GetTotal() const { return total; }

    // Tests step the timer with a clock of their own.
    void SetClock(Clock newClock) { clock = std::move(newClock); }

private:
    Clock clock;
    float delta = 0;
    float total = 0;
    double last = 0.0;
};

} // namespace Kavo
