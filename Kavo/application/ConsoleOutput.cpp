/*
 * Keeps the printed lines in a bounded queue: text is split into lines, wrapped to the row width
 * and pushed at the back, while the oldest line falls off the front.
 */
#include "Kavo/application/ConsoleOutput.h"

#include <algorithm>

namespace Kavo
{

std::size_t ConsoleOutput::AddText(const std::wstring& text, float rowWidth, const ConsoleText::CharacterWidth& widthOf)
{
    std::size_t added = 0;
    for (const std::wstring& line : ConsoleText::SplitPrintedText(text))
        for (std::wstring& piece : ConsoleText::WrapOutputLine(line, rowWidth, widthOf))
        {
            lines.push_back(std::move(piece));
            if (lines.size() > ConsoleText::MaxOutputLines)
                lines.pop_front();
            // Lines pushed out again are counted too, so the result can exceed the number kept.
            ++added;
        }
    return added;
}

std::vector<std::wstring> ConsoleOutput::GetVisibleLines() const
{
    // With fewer lines than the view holds, the smaller number keeps the start iterator inside the
    // queue.
    const std::size_t shown = std::min(lines.size(), ConsoleText::VisibleOutputLines);
    return std::vector<std::wstring>(lines.end() - static_cast<std::ptrdiff_t>(shown), lines.end());
}

} // namespace Kavo
