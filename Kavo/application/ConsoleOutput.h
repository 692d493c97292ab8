#pragma once

#include <deque>
#include <string>
#include <vector>

namespace Kavo
{

// The console's printed lines, oldest first, cleaned as they arrive; only the most recent
// ConsoleText::MaxOutputLines are kept.
class ConsoleOutput
{
public:
    void AddLine(const std::wstring& text);
    // The lines the console shows: the last ConsoleText::VisibleOutputLines, the newest last.
    std::vector<std::wstring> GetVisibleLines() const;
    const std::deque<std::wstring>& GetLines() const { return lines; }

private:
    std::deque<std::wstring> lines;
};

} // namespace Kavo
