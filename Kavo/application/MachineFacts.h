#pragma once

#include <string>

namespace Kavo
{

// The facts about the machine that head every run of the log, one line of text each.
struct MachineFacts
{
    std::string computerName;
    std::string operatingSystem;
    std::string language;
    std::string processor;
    std::string video;
    std::string memoryStatus;

    // Asks the desktop services for each fact, in the order the log lists them.
    static MachineFacts Read();
};

} // namespace Kavo
