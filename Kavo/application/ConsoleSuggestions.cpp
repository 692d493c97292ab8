/*
 * Finds and applies completions for the word at the cursor. Update fills a candidate cache at the
 * first character of a word and narrows it as the word grows, so it has to run while the word is
 * typed. Accept writes the chosen name into the line and counts its use, and those counts feed the
 * ranking of later updates.
 */
#include "Kavo/application/ConsoleSuggestions.h"

#include "Kavo/application/ConsoleHistory.h"
#include "Kavo/application/ConsoleNames.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/render/Text.h"

#include <algorithm>
#include <cctype>

namespace Kavo
{

using namespace ConsoleText;

namespace
{

std::string LowerCase(std::string text)
{
    for (char& character : text)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return text;
}

} // namespace

ConsoleSuggestions::ConsoleSuggestions(const std::wstring& usageFilePath)
    : usageFilePath(usageFilePath), usage(LoadSuggestionUsage(usageFilePath))
{
}

Words ConsoleSuggestions::Update(const std::string& line, int cursor, lua_State* state, const Storage* storage)
{
    const std::string word = GetWordAtCursor(LowerCase(line), cursor);
    // Cleared before the early return, so no old match is left for colouring.
    typedPart.clear();
    if (word.empty())
        return {};
    Words candidates;
    if (word.size() <= 1)
    {
        candidates = GetLuaNames(state, word);
        if (!modelPathsCollected && storage)
        {
            // The packages are walked once; without a storage the flag stays unset and a later
            // update tries again.
            modelPaths = GetModelPathNames(*storage);
            modelPathsCollected = true;
        }
        candidates.insert(candidates.end(), modelPaths.begin(), modelPaths.end());
        std::sort(candidates.begin(), candidates.end());
        typedPart = ConsoleText::GetTypedPart(word);
    }
    else
    {
        // What an earlier character ruled out does not come back until a one-character word fills
        // the cache afresh.
        candidates = cache;
        typedPart = word;
    }
    cache.clear();
    for (const std::string& candidate : candidates)
        if (MatchSuggestion(typedPart, candidate) != -1)
            cache.push_back(candidate);
    Words ranked = RankSuggestions(typedPart, cache, usage);
    // A sole row equal to the typed word has nothing left to complete.
    if (ranked.size() == 1 && ranked[0] == word)
        ranked.clear();
    return ranked;
}

std::string ConsoleSuggestions::Accept(const std::string& line, int cursor, const std::string& selection,
                                       int& cursorStep)
{
    Words words = SplitArguments(line);
    std::string completed;
    int growth = 0;
    if (words.size() <= 1)
    {
        completed = words.empty() ? std::string() : words[0];
        growth = CompleteWord(completed, selection);
    }
    else
    {
        const int index = GetWordIndexAt(words, cursor);
        if (index >= 0)
            growth = CompleteWord(words[index], selection);
        // Repeated spaces were split into empty words, so joining with one space restores them.
        for (std::size_t i = 0; i < words.size(); ++i)
            completed += (i ? " " : "") + words[i];
    }
    // A completion beyond what the command line keeps is not made: the line would lose its end.
    if (Utf8ToWide(completed).size() + 1 > Text::MaxCharacters)
    {
        cursorStep = 0;
        return line;
    }
    // The extra step is for the space added below: "pr" completed to "print" grows by 3, so the
    // cursor moves by 4.
    cursorStep = growth + 1;
    ++usage[selection];
    SaveSuggestionUsage(usageFilePath, usage);
    return completed + " ";
}

} // namespace Kavo
