/*
 * Turns clock readings into two lists of milliseconds, update start to update start and update
 * start to render end, and formats both as one line of percentiles. Both are measured from the
 * latest update start, so OnUpdateStart has to come before OnRenderEnd in a frame.
 */
#include "FrameStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

double Milliseconds(FrameStatistics::Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double percent)
{
    // Ranks count from 1: with 10 values, 50 percent gives rank 5, index 4, and 95 percent rounds
    // 9.5 up to rank 10, the largest. The list must not be empty, which Describe ensures.
    const std::size_t rank = std::size_t(std::ceil(percent / 100.0 * double(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}

} // namespace

void FrameStatistics::OnUpdateStart(Clock::time_point now)
{
    // The first update has no predecessor, so N updates record N - 1 intervals.
    if (started)
        intervals.push_back(Milliseconds(now - updateStart));
    updateStart = now;
    started = true;
}

void FrameStatistics::OnRenderEnd(Clock::time_point now)
{
    if (started)
        work.push_back(Milliseconds(now - updateStart));
}

// Takes the list by value, so sorting leaves the recorded order alone and Summary can be const.
std::string FrameStatistics::Describe(const char* name, std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return std::string(name) + " none";
    std::sort(milliseconds.begin(), milliseconds.end());
    char text[160];
    std::snprintf(text, sizeof text, "%s p50 %.2f p95 %.2f p99 %.2f worst %.2f ms", name, Percentile(milliseconds, 50),
                  Percentile(milliseconds, 95), Percentile(milliseconds, 99), milliseconds.back());
    return text;
}

std::string FrameStatistics::Summary() const
{
    return "Frame times: " + std::to_string(intervals.size()) + " frames; " + Describe("frame", intervals) + "; "
           + Describe("update and draw", work);
}
