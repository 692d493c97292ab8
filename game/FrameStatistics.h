#pragma once

#include <chrono>
#include <string>
#include <vector>

// Wall-clock frame times of a run: the time from one frame's update to the next (what the player
// sees) and the time the game spent updating and drawing in it. The summary gives the worst frame
// and the 50th, 95th and 99th percentiles in milliseconds.
class FrameStatistics
{
public:
    using Clock = std::chrono::steady_clock;

    void OnUpdateStart(Clock::time_point now);
    void OnRenderEnd(Clock::time_point now);
    std::size_t GetFrameCount() const { return intervals.size(); }
    std::string Summary() const;

private:
    static std::string Describe(const char* name, std::vector<double> milliseconds);

    std::vector<double> intervals;
    std::vector<double> work;
    Clock::time_point updateStart;
    bool started = false;
};
