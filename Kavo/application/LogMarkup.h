#pragma once

#include "Kavo/application/MachineFacts.h"

#include <string>

namespace Kavo
{

// The HTML pieces of the log file: the opening, one block per run, one table row per message
// and the closing footer. Every text that comes from outside is escaped here.
class LogMarkup
{
public:
    static const char* const Opening;
    static const char* const Footer;

    // The header block of one run; date is "DD.MM.YYYY, HH:MM".
    static std::string RunBlock(const std::string& date, const MachineFacts& facts);

    // One row; time is "HH:MM:SS", label is mark-up, message is plain text.
    static std::string Row(const std::string& time, const std::string& label, const std::string& message);

    // What a new run keeps of the previous log's text: at most its last three runs, and nothing
    // when the text never held a run. A text that is only the end of the file (whole false)
    // starts within some row: it is kept from its first whole run on.
    static std::string KeptPart(const std::string& previousLog, bool whole = true);

    // "&", "<" and ">" become entities; line feeds become "<br>".
    static std::string EscapeMessage(const std::string& message);
};

} // namespace Kavo
