/*
 * Builds the HTML text of the log and cuts an earlier log down to its latest runs. RunBlock and
 * Row produce table rows that belong between Opening and Footer. KeptPart works on lines of that
 * same text, finding runs by the marker in their computer-name row, so the line layout of the
 * pieces and the cutting code depend on each other.
 */
#include "Kavo/application/LogMarkup.h"

#include <vector>

namespace Kavo
{

namespace
{

const std::string dashes(224, '-');

// The start of the computer-name line of a run block. Messages are escaped, so no row can contain it.
const std::string runMarker = "<FONT color=\"black\" size=\"2\">Computername: ";

// The number of line feeds in Opening. KeptPart skips this many lines of a whole file, so a line
// added to Opening must be counted here too.
const std::size_t openingLineCount = 7;

// Lines of a text, each with its line feed; the text after the last line feed is the last line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size())
    {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end + 1 - begin));
        begin = end + 1;
    }
    return lines;
}

// Leaves the font, paragraph, cell and row open; the caller appends the ending. The mark-up before
// the label must stay the same as in runMarker, or KeptPart finds no run and drops the whole
// previous log.
std::string FactRow(const char* label, const std::string& fact)
{
    return std::string("\t\t\t<TR>\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\n\t\t\t\t\t<P><FONT color=\"black\" "
                       "size=\"2\">") +
           label + LogMarkup::EscapeMessage(fact);
}

// The line where the first run within a file's end starts (its computer-name row opens two lines
// above the marker line; the first line may be cut); lines.size() when there is none.
std::size_t FirstWholeRun(const std::vector<std::string>& lines)
{
    for (std::size_t index = 3; index < lines.size(); ++index)
        if (lines[index].find(runMarker) != std::string::npos)
            return index - 2;
    return lines.size();
}

} // namespace

const char* const LogMarkup::Opening =
    "<html>\n<head>\n<title>Game log</title></head>\n<body>\n\t\t<P><FONT face=\"Arial\" color=\"#999999\">\n"
    "\t\t\t<TABLE id=\"Table1\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\">\n\t\t\t\t<TBODY>\n";

const char* const LogMarkup::Footer = "</TBODY></TABLE></FONT><FONT color=\"#999999\"></P></FONT></body></html>";

std::string LogMarkup::RunBlock(const std::string& date, const MachineFacts& facts)
{
    const std::string dashRow =
        "\t\t\t\t\t<TR>\n\t\t\t\t\t\t<TD colSpan=\"2\" height=\"19\"><FONT color=\"#999999\" size=\"2\">" + dashes +
        "</FONT>\n\t\t\t</TD></TR>\n";
    // The two endings differ only in the tabs before the closing TR.
    const std::string factEnd = "</FONT></P>\n\t\t\t\t</TD>\n\t\t\t</TR>\n";
    const std::string factEndShort = "</FONT></P>\n\t\t\t\t</TD>\n</TR>\n";

    std::string block = dashRow;
    block += "\t\t\t<TR>\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\n\t\t\t\t\t<P><STRONG><FONT "
             "color=\"black\" size=\"2\">" +
             date + "</FONT></STRONG></P>\n\t\t\t\t</TD>\n\t\t\t</TR>\n";
    block += dashRow;
    block += FactRow("Computername: ", facts.computerName) + factEnd;
    block += FactRow("OS: ", facts.operatingSystem) + factEnd;
    block += FactRow("Language: ", facts.language) + factEndShort;
    block += FactRow("Processor: ", facts.processor) + factEndShort;
    block += FactRow("Video: ", facts.video) + factEnd;
    block += "\t\t\t<TR>\n\t\t\t\t<TD colSpan=\"2\" height=\"1\">\n\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Memory "
             "status: " +
             EscapeMessage(facts.memoryStatus);
    block += "\t\t\t\t\t</FONT></P>\n\t\t\t\t</TD>\n\t\t\t</TR>\n\t\t\t<TR>\n\t\t\t\t<TD colSpan=\"2\" "
             "height=\"17\"><FONT color=\"#999999\" size=\"2\">" +
             dashes + "</FONT>\n\t\t\t\t</TD>\n\t\t\t</TR>\n";
    return block;
}

// The time and the label go in as they are; only the message is escaped.
std::string LogMarkup::Row(const std::string& time, const std::string& label, const std::string& message)
{
    return "<TR>\n\t<TD width=\"12\" height=\"8\" valign=\"TOP\"><FONT color=\"#999999\" size=\"2\">\n" + time +
           ":  \t\t</FONT></TD>\t<TD width=\"1800\" height=\"8\"><FONT size=\"2\">\n\t<FONT color=\"black\" size=\"2\">\n" +
           label + EscapeMessage(message) + "\t</FONT></TD>\n</TR>\n";
}


std::string LogMarkup::KeptPart(const std::string& previousLog, bool whole)
{
    if (previousLog.find(runMarker) == std::string::npos)
        return std::string();
    const std::vector<std::string> lines = SplitLines(previousLog);
    // At least one line must lie between the opening and the footer line. This also keeps the
    // subtraction below from wrapping around.
    if (lines.size() < openingLineCount + 2)
        return std::string();
    // Everything between the old opening and the old footer line.
    std::size_t first = whole ? openingLineCount : FirstWholeRun(lines);
    const std::size_t last = lines.size() - 2;
    // True when FirstWholeRun found nothing, as it then returns lines.size().
    if (first > last)
        return std::string();

    std::size_t runsFromEnd = 0;
    // Walks backwards from last to first inclusive. The test compares before it decrements, so the
    // unsigned index is not used after wrapping, even when first is 0.
    for (std::size_t index = last + 1; index-- > first;)
    {
        if (lines[index].find(runMarker) == std::string::npos)
            continue;
        if (++runsFromEnd == 3)
        {
            // The run's computer-name row opens two lines above the marker line.
            first = std::max(first, index >= 2 ? index - 2 : 0);
            break;
        }
    }

    std::string kept;
    for (std::size_t index = first; index <= last; ++index)
        kept += lines[index];
    return kept;
}

// Each character is looked at once, so the "&" of a new entity is not escaped again: "a<b" becomes
// "a&lt;b". Replacing line feeds keeps a message on a single line of the file.
std::string LogMarkup::EscapeMessage(const std::string& message)
{
    std::string escaped;
    escaped.reserve(message.size());
    for (char c : message)
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '\n': escaped += "<br>"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace Kavo
