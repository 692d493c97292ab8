#pragma once

#include <map>
#include <string>
#include <vector>

namespace Kavo
{

// The errors of finalizers (__gc) since the script host started, by message. A finalizer that
// fails runs again for every object it finalizes, so its failures are counted, not reported one
// by one: a message is reported the first time the host reports after it failed, and again when
// its count has grown tenfold since the last report.
class LuaFinalizerErrors
{
public:
    void Record(const std::string& message);
    // One line for each message due for a report ("... failed 12 times: <message>"), oldest first.
    std::vector<std::string> TakeReports();

    // Distinct messages beyond this many are counted under one entry.
    static constexpr std::size_t MaxMessages = 64;

private:
    struct Tally
    {
        long count = 0;
        long reportAt = 1;
        std::size_t order = 0;
    };

    std::map<std::string, Tally> tallies;
    bool due = false;
};

} // namespace Kavo
