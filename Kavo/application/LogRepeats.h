#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace Kavo
{

// Folds repeated log rows. A row (label and message) that was written less than WindowSeconds ago
// is counted instead of written; when that window is over (noticed at the next row or when the
// run ends), the count is written as one row. Only the last TrackedRows distinct rows are
// remembered; one pushed out early also gives its count then.
class LogRepeats
{
public:
    static constexpr double WindowSeconds = 10.0;
    static constexpr std::size_t TrackedRows = 32;

    struct Count
    {
        std::string label;
        std::string message;
        std::size_t repeats = 0;
    };

    struct Decision
    {
        // Counts of earlier rows whose windows are over, to be written before the row.
        std::vector<Count> ended;
        bool writeRow = true;
    };

    // What to write for a row given at time now (seconds of a steady clock).
    Decision Take(const std::string& label, const std::string& message, double now);
    // The counts still open, at the end of a run; forgets every row.
    std::vector<Count> Finish();

    // The row that says how often a row came again.
    static std::string CountMessage(const Count& count);

private:
    struct Tracked
    {
        Count count;
        double windowStart = 0.0;
    };

    void Drop(std::vector<Count>& ended);

    std::deque<Tracked> tracked;
};

} // namespace Kavo
