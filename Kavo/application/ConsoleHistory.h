#pragma once

#include "Kavo/application/ConsoleText.h"

#include <string>
#include <vector>

namespace Kavo
{

// The console's command history: every command of the run, oldest first, walked with Up and Down;
// the most recent ones are kept in an XML file across runs.
class ConsoleHistory
{
public:
    // An empty path keeps the history of this run only.
    explicit ConsoleHistory(const std::wstring& filePath);

    // Appends the commands of the file; a missing or damaged file adds nothing.
    void Load();
    // Appends the command and rewrites the file with the most recent ones.
    void Add(const std::string& command);
    // The command one step older (Up) or newer (Down) than the last one recalled, wrapping round;
    // false while the history is empty.
    bool Recall(bool older, std::string& command);

    const std::vector<std::string>& GetCommands() const { return commands; }
    int GetPosition() const { return position; }

private:
    std::wstring filePath;
    std::vector<std::string> commands;
    int position = -1;
};

namespace ConsoleText
{
// The use counts of accepted suggestions, kept in an XML file. Entries whose count is not a
// decimal number are skipped; a missing or damaged file gives an empty map.
UsageMap LoadSuggestionUsage(const std::wstring& filePath);
void SaveSuggestionUsage(const std::wstring& filePath, const UsageMap& usage);
} // namespace ConsoleText

} // namespace Kavo
