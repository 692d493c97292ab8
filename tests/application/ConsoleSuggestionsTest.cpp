/*
 * Checks where the console's suggestions come from and how they are ranked, inserted and
 * remembered. Names are gathered from a Lua state's globals and from the model files of a mounted
 * Storage. ConsoleSuggestions::Update matches them against the word at the cursor, and Accept
 * completes that word and counts the use. The counts go to a usage file, which a later instance
 * reads to put used names first.
 */
#include "tests/support/TempFolder.h"

#include "Kavo/application/ConsoleNames.h"
#include "Kavo/application/ConsoleSuggestions.h"
#include "Kavo/resources/Storage.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <memory>

namespace
{

using namespace Kavo;
using ConsoleText::Words;
using KavoTest::TempFolder;

struct LuaState
{
    LuaState() : state(luaL_newstate())
    {
        luaL_openlibs(state);
        // GetGame is a number, so names are not limited to functions, and the key 3 checks that
        // keys which are not strings are left out.
        luaL_dostring(state, "GetConsole = function() end; GetCursor = function() end; GetGame = 1\n"
                             "t = {Alpha = 1, Beta = {}, [3] = 'not a name'}\n"
                             "gc = 'short'; zeta = 'lower case'");
    }
    ~LuaState() { lua_close(state); }
    lua_State* state;
};

bool Contains(const Words& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

TEST(ConsoleNames, WalksTheGlobalsAlongTheWord)
{
    LuaState lua;
    const Words globals = ConsoleText::GetLuaNames(lua.state, "g");
    // The walk returns "t" and "print" for the word "g": it only collects, and the matching is
    // left to the suggestion list.
    EXPECT_TRUE(Contains(globals, "GetConsole") && Contains(globals, "t") && Contains(globals, "print"));
    Words members = ConsoleText::GetLuaNames(lua.state, "t");
    // Lua walks a table in no fixed order, so the names are sorted before comparing.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (Words{"Alpha", "Beta"}));
    EXPECT_TRUE(ConsoleText::GetLuaNames(lua.state, ".").empty());
    EXPECT_TRUE(ConsoleText::GetLuaNames(nullptr, "g").empty());
    // Each walk must leave the Lua stack as it found it.
    EXPECT_EQ(lua_gettop(lua.state), 0);
}

TEST(ConsoleNames, ListsModelFilesOfEveryPackageOnceAsQuotedPaths)
{
    const TempFolder first = TempFolder::Unique(), second = TempFolder::Unique();
    first.WriteFile("Dialogs/Info.xml", "<Model/>");
    first.WriteFile("Scripts/Start.lua", "");
    second.WriteFile("Dialogs/Info.xml", "<Model/>");
    second.WriteFile("Dialogs/YesNo.xml", "<Model/>");
    Storage storage;
    ASSERT_TRUE(storage.Mount(first.Path(), true));
    ASSERT_TRUE(storage.Mount(second.Path(), true));
    // Info lies in both packages but is listed once, the script is skipped, and the paths lose
    // their extension.
    EXPECT_EQ(ConsoleText::GetModelPathNames(storage), (Words{"\"Dialogs/Info\"", "\"Dialogs/YesNo\""}));
}

TEST(ConsoleSuggestionList, NarrowsAsTheWordGrowsAndHidesAnExactSingleMatch)
{
    LuaState lua;
    const TempFolder folder = TempFolder::Unique();
    folder.WriteFile("Models/Gc/Cell.xml", "<Model/>");
    Storage storage;
    ASSERT_TRUE(storage.Mount(folder.Path(), true));
    ConsoleSuggestions suggestions(folder.WidePath("Dev/ConsoleSuggestionsUsage.xml"));

    const Words first = suggestions.Update("g", 1, lua.state, &storage);
    EXPECT_TRUE(Contains(first, "GetConsole") && Contains(first, "\"Models/Gc/Cell\""));
    // Ties in score go by byte order (a quote comes before letters).
    EXPECT_EQ(suggestions.Update("gc", 2, lua.state, &storage),
              (Words{"\"Models/Gc/Cell\"", "gc", "GetConsole", "GetCursor"}));
    // Only the word that ends at the cursor counts, here "GCON" at 10, not "print".
    EXPECT_EQ(suggestions.Update("print GCON", 10, lua.state, &storage), (Words{"GetConsole"}));
    // A single match that differs in case is still listed.
    EXPECT_EQ(suggestions.Update("getconsole", 10, lua.state, &storage), (Words{"GetConsole"}));

    EXPECT_EQ(suggestions.Update("z", 1, lua.state, &storage), (Words{"zeta"}));
    // The one match left equals the typed word: nothing to list.
    EXPECT_TRUE(suggestions.Update("zeta", 4, lua.state, &storage).empty());
    EXPECT_TRUE(suggestions.Update("f ", 2, lua.state, &storage).empty());
}

TEST(ConsoleSuggestionList, AcceptingCompletesTheWordAtTheCursorAndCountsTheUse)
{
    const TempFolder folder = TempFolder::Unique();
    const std::wstring usageFile = folder.WidePath("Dev/ConsoleSuggestionsUsage.xml");
    {
        // The block ends this instance before the next one reads the same file.
        ConsoleSuggestions suggestions(usageFile);
        int step = 0;
        // step is how far the cursor moves: from 6 to 8, past the added space.
        EXPECT_EQ(suggestions.Accept("foo ba", 6, "bar", step), "foo bar ");
        EXPECT_EQ(step, 2);
        EXPECT_EQ(suggestions.Accept("getg", 4, "GetGame", step), "GetGame ");
        EXPECT_EQ(step, 4);
        // The cursor stands inside "getc", yet the whole word is replaced. It moves from 10 to 17,
        // the end of GetConsole, and the added space goes to the end of the line.
        EXPECT_EQ(suggestions.Accept("x game:getc y", 10, "GetConsole", step), "x game:GetConsole y ");
        EXPECT_EQ(step, 7);
        suggestions.Accept("gg", 2, "GetGame", step);
    }
    LuaState lua;
    ConsoleSuggestions reloaded(usageFile);
    // Uses are counted under the bare name, without "game:"; GetGame was accepted twice.
    EXPECT_EQ(reloaded.GetUsage(), (ConsoleText::UsageMap{{"GetConsole", 1}, {"GetGame", 2}, {"bar", 1}}));
    // Used names come first, however loosely they match.
    const Words listed = reloaded.Update("g", 1, lua.state, nullptr);
    // Guards the two-element range below. "bar" was used too, but has no g and so cannot be
    // listed.
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(Words(listed.begin(), listed.begin() + 2), (Words{"GetGame", "GetConsole"}));
}

} // namespace
