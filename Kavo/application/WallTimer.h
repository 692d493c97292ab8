#pragma once

#include <chrono>

namespace Kavo
{

// The timer scripts know as "boost_timer": seconds of wall time since construction or the last
// restart (boost's own timer counts processor time on Linux).
class WallTimer
{
public:
    WallTimer();

    void restart();
    double elapsed() const;
    double elapsed_max() const;
    double elapsed_min() const;

private:
    using Clock = std::chrono::steady_clock;

    Clock::time_point start;
};

} // namespace Kavo
