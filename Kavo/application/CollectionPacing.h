#pragma once

#include <chrono>

namespace Kavo
{

// When the frame loop may run an engine collection that was asked for. A full collection costs
// time in proportion to the script heap, so the frame loop runs one only when the heap has grown
// to HeapGrowth times what the last one left, or when at least TimeFactor times what the last one
// took has passed since it ended: the collections take at most about 1/TimeFactor of the time, and
// a heap that grows is collected as Lua's own collector paces itself.
class CollectionPacing
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int HeapGrowth = 2;
    static constexpr int TimeFactor = 16;

    bool Allows(int heapKilobytes, Clock::time_point now) const;
    void Collected(int heapKilobytesAfter, Clock::time_point started, Clock::time_point ended);

private:
    int heapAfterLast = 0;
    Clock::duration lastCost = Clock::duration::zero();
    Clock::time_point lastEnded;
};

} // namespace Kavo
