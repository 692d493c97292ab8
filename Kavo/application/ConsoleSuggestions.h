#pragma once

#include "Kavo/application/ConsoleText.h"

#include <functional>
#include <string>

struct lua_State;

namespace Kavo
{

class Storage;

// The console's suggestions for the word at the cursor: Lua names and model paths, narrowed while
// the word grows, ranked by how often each was accepted; accepted ones are counted in a file.
class ConsoleSuggestions
{
public:
    // The usage counts are read from the file at once.
    explicit ConsoleSuggestions(const std::wstring& usageFilePath);

    // The rows to list for the line and cursor (a character index); empty when nothing is to be
    // shown. The names come from the Lua state and the storage (either may be null).
    ConsoleText::Words Update(const std::string& line, int cursor, lua_State* state, const Storage* storage);
    // The typed part of the last update, for colouring the matched characters.
    const std::string& GetTypedPart() const { return typedPart; }

    // The line with the word at the cursor completed by the selection, followed by a space; the
    // cursor moves on by the growth. The selection's use count goes up and the file is rewritten.
    // A line that would grow beyond Text::MaxCharacters comes back as it was, the step 0.
    std::string Accept(const std::string& line, int cursor, const std::string& selection, int& cursorStep);

    const ConsoleText::UsageMap& GetUsage() const { return usage; }

private:
    std::wstring usageFilePath;
    ConsoleText::UsageMap usage;
    ConsoleText::Words cache;
    ConsoleText::Words modelPaths;
    bool modelPathsCollected = false;
    std::string typedPart;
};

} // namespace Kavo
