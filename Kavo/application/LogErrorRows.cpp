/*
 * Keeps the newest error rows in a queue beside a count of all rows ever written, both behind one
 * mutex. Readers get copies, so they hold no lock afterwards.
 */
#include "Kavo/application/LogErrorRows.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace Kavo
{

namespace
{

struct ErrorRows
{
    std::mutex mutex;
    std::deque<std::string> kept;
    std::size_t count = 0;
};

ErrorRows& GetErrorRows()
{
    static ErrorRows rows;
    return rows;
}

} // namespace

void KeepLogErrorRow(const std::string& message)
{
    ErrorRows& rows = GetErrorRows();
    std::lock_guard<std::mutex> lock(rows.mutex);
    if (rows.kept.size() == KeptLogErrorRows)
        rows.kept.pop_front();
    rows.kept.push_back(message);
    ++rows.count;
}

std::size_t GetLogErrorCount()
{
    ErrorRows& rows = GetErrorRows();
    std::lock_guard<std::mutex> lock(rows.mutex);
    return rows.count;
}

std::vector<std::string> GetLogErrorRows(std::size_t first, std::size_t end)
{
    ErrorRows& rows = GetErrorRows();
    std::lock_guard<std::mutex> lock(rows.mutex);
    // The count never falls, so the oldest kept row's number follows from it. With 250 written and
    // 100 kept it is 150: asking for 100 to 200 gives rows 150 to 199.
    const std::size_t firstKept = rows.count - rows.kept.size();
    first = std::max(first, firstKept);
    end = std::min(end, rows.count);
    std::vector<std::string> result;
    for (std::size_t row = first; row < end; ++row)
        result.push_back(rows.kept[row - firstKept]);
    return result;
}

} // namespace Kavo
