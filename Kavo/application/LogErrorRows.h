#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Kavo
{

// The log's error rows, numbered from 0 in the order they are written; the last KeptLogErrorRows
// of them are kept, so that a failure's reasons can be shown where the player sees them.
constexpr std::size_t KeptLogErrorRows = 100;

// How many error rows the log has written; the number the next one gets.
std::size_t GetLogErrorCount();
// The kept error rows numbered from first up to (not including) end.
std::vector<std::string> GetLogErrorRows(std::size_t first, std::size_t end);
// Called by the log for each error row it writes.
void KeepLogErrorRow(const std::string& message);

} // namespace Kavo
