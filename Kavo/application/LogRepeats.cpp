/*
 * Take looks each row up among the tracked ones and either counts it or starts a new window.
 * Counts leave through Drop, which both Take and Finish use.
 */
#include "Kavo/application/LogRepeats.h"

#include <algorithm>

namespace Kavo
{

// Needs a non-empty queue. A row that never came again leaves without a count.
void LogRepeats::Drop(std::vector<Count>& ended)
{
    if (tracked.front().count.repeats > 0)
        ended.push_back(std::move(tracked.front().count));
    tracked.pop_front();
}

LogRepeats::Decision LogRepeats::Take(const std::string& label, const std::string& message, double now)
{
    Decision decision;
    // Rows are tracked in the order their windows opened, so the ended ones are at the front.
    while (!tracked.empty() && !(now - tracked.front().windowStart < WindowSeconds))
        Drop(decision.ended);
    const auto same = std::find_if(tracked.begin(), tracked.end(), [&](const Tracked& row) {
        return row.count.message == message && row.count.label == label;
    });
    if (same != tracked.end())
    {
        // The window start stays put, so repeats do not prolong it: a row at 0 s, repeated at 3
        // and 7, gives a count of 2 at the first Take from 10 s on.
        ++same->count.repeats;
        decision.writeRow = false;
        return decision;
    }
    if (tracked.size() == TrackedRows)
        Drop(decision.ended);
    tracked.push_back(Tracked{Count{label, message, 0}, now});
    return decision;
}

std::vector<LogRepeats::Count> LogRepeats::Finish()
{
    std::vector<Count> open;
    while (!tracked.empty())
        Drop(open);
    return open;
}

std::string LogRepeats::CountMessage(const Count& count)
{
    return count.message + " (repeated " + std::to_string(count.repeats) + " more time" +
           (count.repeats == 1 ? "" : "s") + " within " + std::to_string(static_cast<int>(WindowSeconds)) + " s)";
}

} // namespace Kavo
