/*
 * Turns readings of a replaceable clock, by default the Windows performance counter in seconds,
 * into a capped frame step and a running total of those steps.
 */
#include "Kavo/application/FrameTimer.h"

#include "platform/win32/Windows.h"

#include <algorithm>

namespace Kavo
{

namespace
{

double PerformanceCounterSeconds()
{
    static const double frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return static_cast<double>(value.QuadPart);
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

} // namespace

FrameTimer::FrameTimer() : clock(PerformanceCounterSeconds) {}

void FrameTimer::Update()
{
    const double now = clock();
    // Zero means no reading yet, so the first call measures from itself.
    if (last == 0.0)
        last = now;
    // After a 5 s pause, delta and total both grow by 0.2 only.
    delta = std::min(static_cast<float>(now - last), MaxStep);
    total += delta;
    last = now;
}

} // namespace Kavo
