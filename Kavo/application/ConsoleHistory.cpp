/*
 * Stores two lists of the console as XML: past commands, and how often suggestions were accepted.
 * Both are read through LoadRoot and written by building a whole new document, so a save does not
 * merge with what the file held. An empty path skips the save but leaves the data in memory
 * usable.
 */
#include "Kavo/application/ConsoleHistory.h"

#include "Kavo/resources/XMLDocument.h"

#include <boost/make_shared.hpp>

#include <cctype>
#include <limits>

namespace Kavo
{

namespace
{

// The file's root element, or null when it is missing or does not parse.
XMLDocument::XMLElementPtr LoadRoot(XMLDocument& document, const std::wstring& path)
{
    if (!document.Load(path))
        return {};
    return document.GetRootElement();
}

bool ParseCount(const std::string& text, std::uint32_t& count)
{
    // Ten digits are enough for the largest 32-bit value, 4294967295, and keep the 64-bit sum
    // below from overflowing. "4294967296" passes here and fails the range test below; on failure
    // the count is left untouched.
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (const char character : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(character)))
            return false;
        value = value * 10 + static_cast<unsigned>(character - '0');
    }
    if (value > std::numeric_limits<std::uint32_t>::max())
        return false;
    count = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

ConsoleHistory::ConsoleHistory(const std::wstring& filePath) : filePath(filePath) {}

void ConsoleHistory::Load()
{
    XMLDocument document;
    if (const auto root = LoadRoot(document, filePath))
        for (const auto& element : root->GetElements())
            commands.push_back(element->GetValue());
}

void ConsoleHistory::Add(const std::string& command)
{
    commands.push_back(command);
    XMLDocument document("CommandsHistory");
    const auto root = document.GetRootElement();
    // The limit cuts the file's copy, not the list in memory. Taking the smaller number also keeps
    // the unsigned start index below from wrapping.
    const std::size_t kept = std::min(commands.size(), ConsoleText::MaxStoredCommands);
    for (std::size_t i = commands.size() - kept; i < commands.size(); ++i)
        root->AddElement("Command", commands[i]);
    if (!filePath.empty())
        document.Save(filePath);
}

bool ConsoleHistory::Recall(bool older, std::string& command)
{
    if (commands.empty())
        return false;
    const int last = static_cast<int>(commands.size()) - 1;
    // The position is -1 until the first recall. With three commands, Up gives 2, 1, 0 and then 2
    // again, while Down as the first key gives 0.
    if (older)
        position = position == -1 || position - 1 < 0 ? last : position - 1;
    else
        position = position == -1 || position + 1 > last ? 0 : position + 1;
    position = std::min(position, last);
    command = commands[position];
    return true;
}

namespace ConsoleText
{

UsageMap LoadSuggestionUsage(const std::wstring& filePath)
{
    UsageMap usage;
    XMLDocument document;
    const auto root = LoadRoot(document, filePath);
    if (!root)
        return usage;
    for (const auto& element : root->GetElements())
    {
        const auto attribute = element->GetAttribute("UsageCount");
        std::uint32_t count = 0;
        // For a name listed twice the later count stands.
        if (attribute && ParseCount(attribute->value, count))
            usage[element->GetValue()] = count;
    }
    return usage;
}

void SaveSuggestionUsage(const std::wstring& filePath, const UsageMap& usage)
{
    XMLDocument document("SuggestionsUsage");
    const auto root = document.GetRootElement();
    for (const auto& entry : usage)
    {
        auto element = boost::make_shared<XMLDocument::XMLElement>("Suggestion");
        element->SetValue(entry.first);
        element->AddAttribute("UsageCount", std::to_string(entry.second));
        root->AddElement(element);
    }
    if (!filePath.empty())
        document.Save(filePath);
}

} // namespace ConsoleText
} // namespace Kavo
