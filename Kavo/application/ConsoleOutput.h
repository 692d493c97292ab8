#pragma once

#include "Kavo/application/ConsoleText.h"

#include <deque>
#include <string>
#include <vector>

namespace Kavo
{

// The console's printed lines, oldest first, as they are shown: a printed text gives one line per
// line end, cleaned, and wrapped to the width of a row. Only the most recent
// ConsoleText::MaxOutputLines are kept.
class ConsoleOutput
{
public:
    // Returns how many lines the text gave; the oldest of them may already be gone again.
    std::size_t AddText(const std::wstring& text, float rowWidth, const ConsoleText::CharacterWidth& widthOf);
    // The lines the console shows: the last ConsoleText::VisibleOutputLines, the newest last.
    std::vector<std::wstring> GetVisibleLines() const;
    const std::deque<std::wstring>& GetLines() const { return lines; }

private:
    std::deque<std::wstring> lines;
};

} // namespace Kavo
