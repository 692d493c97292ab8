/*
 * Counts failures in Record and raises the due flag when a tally reaches its threshold;
 * TakeReports lowers the flag and turns those tallies into lines, so a call with nothing due costs
 * one test.
 */
#include "Kavo/application/LuaFinalizerErrors.h"

#include <algorithm>

namespace Kavo
{

namespace
{

const char* const otherMessages = "(other messages)";

std::string TimesText(long count) { return count == 1 ? "once" : std::to_string(count) + " times"; }

} // namespace

void LuaFinalizerErrors::Record(const std::string& message)
{
    auto found = tallies.find(message);
    if (found == tallies.end())
    {
        // With 64 distinct messages held, new ones share one extra entry, so the map holds at most
        // 65.
        const std::string& key = tallies.size() < MaxMessages ? message : std::string(otherMessages);
        found = tallies.emplace(key, Tally()).first;
        if (found->second.count == 0)
            found->second.order = tallies.size();
    }
    Tally& tally = found->second;
    ++tally.count;
    due = due || tally.count >= tally.reportAt;
}

std::vector<std::string> LuaFinalizerErrors::TakeReports()
{
    std::vector<std::string> lines;
    if (!due)
        return lines;
    due = false;
    std::vector<std::pair<std::size_t, std::string>> ordered;
    for (auto& entry : tallies)
    {
        Tally& tally = entry.second;
        if (tally.count < tally.reportAt)
            continue;
        // A message reported at its 1st failure stays silent until the 10th; one reported at 12
        // waits for 120.
        tally.reportAt = tally.count * 10;
        ordered.emplace_back(tally.order, "a finalizer (__gc) failed " + TimesText(tally.count) + ": " + entry.first);
    }
    std::sort(ordered.begin(), ordered.end());
    for (auto& entry : ordered)
        lines.push_back(std::move(entry.second));
    return lines;
}

} // namespace Kavo
