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

    // Asks the system for each fact, in the order the log lists them.
    static MachineFacts Read();
};

// The adapter and its driver; "Unknown" while no render device can describe them.
std::string GetVideoDescription();
// "physical %.1f mb (available %.1f mb), virtual %.1f mb (available %.1f mb)"; "virtual" is the page file.
std::string GetMemoryStatusText();
// Vendor, identifier and speed; "Error retrieving processor info" when the system has no record.
std::string GetProcessorDescription();
std::string GetLanguageDescription();
std::string GetComputerNameText();

} // namespace Kavo
