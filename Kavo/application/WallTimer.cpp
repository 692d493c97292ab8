/*
 * Measures seconds on the steady clock, so setting the system time does not disturb it; restart
 * moves the start that elapsed counts from.
 */
#include "Kavo/application/WallTimer.h"

namespace Kavo
{

using Seconds = std::chrono::duration<double>;

WallTimer::WallTimer() : start(Clock::now()) {}

void WallTimer::restart() { start = Clock::now(); }

double WallTimer::elapsed() const { return Seconds(Clock::now() - start).count(); }

double WallTimer::elapsed_max() const { return Seconds(Clock::time_point::max() - start).count(); }

// One tick, the smallest step the clock's duration can express.
double WallTimer::elapsed_min() const { return Seconds(Clock::duration(1)).count(); }

} // namespace Kavo
