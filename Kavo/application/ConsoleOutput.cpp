#include "Kavo/application/ConsoleOutput.h"

#include "Kavo/application/ConsoleText.h"

#include <algorithm>

namespace Kavo
{

void ConsoleOutput::AddLine(const std::wstring& text)
{
    lines.push_back(ConsoleText::CleanOutputLine(text));
    while (lines.size() > ConsoleText::MaxOutputLines)
        lines.pop_front();
}

std::vector<std::wstring> ConsoleOutput::GetVisibleLines() const
{
    const std::size_t shown = std::min(lines.size(), ConsoleText::VisibleOutputLines);
    return std::vector<std::wstring>(lines.end() - static_cast<std::ptrdiff_t>(shown), lines.end());
}

} // namespace Kavo
