/*
 * Resolves a dotted name from content to a Lua value that scripts defined, or to the reason why
 * there is none. FindGlobalFunction and FindScriptClass differ only in the test they pass to Find,
 * which consults the scripts' list for web content and then hands over to Walk. Walk checks
 * length, spelling and first piece before it touches the Lua state, then reads one table per piece
 * and applies the test to the last value. The lookups leave the Lua stack at the height they found
 * it.
 */
#include "Kavo/application/LuaFunctionName.h"

#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/BoundedText.h"
#include "Kavo/resources/Model.h"

#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace Kavo
{

namespace
{

const char* const LuaKeywords[] = {"and",   "break", "do",     "else", "elseif", "end",   "false", "for",
                                   "function", "goto", "if",  "in",   "local",  "nil",   "not",   "or",
                                   "repeat", "return", "then", "true", "until",  "while"};

// The globals that hold the standard library (and the globals themselves, by name).
const char* const StandardLibraryTables[] = {"_G",     "_ENV",      "os",    "io",   "debug", "package",
                                             "string", "coroutine", "table", "math", "bit32", "utf8"};

// Plain ASCII ranges keep the result independent of the C locale, which std::isalpha would follow.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIdentifier(const std::string& piece)
{
    if (piece.empty() || !IsLetter(piece.front()))
        return false;
    if (!std::all_of(piece.begin(), piece.end(), [](char c) { return IsLetter(c) || IsDigit(c); }))
        return false;
    return std::find(std::begin(LuaKeywords), std::end(LuaKeywords), piece) == std::end(LuaKeywords);
}

std::vector<std::string> SplitAtDots(const std::string& name)
{
    // Starting with one empty piece keeps stray dots visible: "a..b" gives "a", "" and "b", and an
    // empty name gives one empty piece. IsIdentifier refuses empty pieces, so such names fail
    // there.
    std::vector<std::string> pieces(1);
    for (const char c : name)
    {
        if (c == '.')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

bool IsStandardLibraryTable(const std::string& piece)
{
    return std::find(std::begin(StandardLibraryTables), std::end(StandardLibraryTables), piece) !=
           std::end(StandardLibraryTables);
}

// A Lua function (not a C function) other than the engine's own.
bool IsScriptFunction(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TFUNCTION || lua_iscfunction(L, index))
        return false;
    lua_Debug info;
    lua_pushvalue(L, index);
    // The ">" makes lua_getinfo take the function from the top of the stack and pop it, which is
    // why a copy was pushed.
    lua_getinfo(L, ">S", &info);
    return std::strcmp(info.source, EngineChunkName) != 0;
}

// luabind gives the classes that scripts declare a metatable of their own, kept in the registry.
bool IsScriptDeclaredClass(lua_State* L, int index)
{
    // When there is no metatable, lua_getmetatable pushes nothing, so this early return leaves the
    // stack balanced.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, luabind::detail::class_registry::get_registry(L)->lua_class());
    const bool declared = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return declared;
}

bool IsCallableScriptTable(lua_State* L, int index)
{
    if (!lua_istable(L, index) || !lua_getmetatable(L, index))
        return false;
    lua_pushliteral(L, "__call");
    // Read raw, so a "__call" that the metatable would only get through its own __index does not
    // count.
    lua_rawget(L, -2);
    const bool callable = IsScriptFunction(L, -1);
    lua_pop(L, 2);
    return callable;
}

bool IsScriptMaker(lua_State* L, int index)
{
    return IsScriptFunction(L, index) || IsScriptDeclaredClass(L, index) || IsCallableScriptTable(L, index);
}

using Accepts = bool (*)(lua_State* L, int index);

// Follows the pieces from the globals with raw reads, through plain tables only.
GlobalFunction Walk(const std::string& name, Accepts accepts, const char* wanted)
{
    GlobalFunction found;
    if (name.size() > MaxScriptNameBytes)
    {
        found.problem = "is longer than " + std::to_string(MaxScriptNameBytes) + " bytes";
        return found;
    }
    if (!IsLuaFunctionName(name))
    {
        found.problem = "is not a script function name (identifiers joined by dots)";
        return found;
    }
    const std::vector<std::string> pieces = SplitAtDots(name);
    // Only the first piece is compared: "os.exit" stops here, while "Bonuses.os" goes on and its
    // last value must still pass the accepts test.
    if (IsStandardLibraryTable(pieces.front()))
    {
        found.problem = "leads into the standard library";
        return found;
    }
    lua_State* L = ScriptManager::GetInstance()->GetLuaState();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    for (const std::string& piece : pieces)
    {
        // Tests the value about to be read from, not the one just read. For "Bonuses.Fire" that is
        // the globals table, then Bonuses; Fire itself is left to accepts. If Bonuses is nil, the
        // second round ends here.
        if (!lua_istable(L, -1))
        {
            found.problem = "passes through a value that is not a plain table";
            lua_settop(L, top);
            return found;
        }
        lua_pushlstring(L, piece.data(), piece.size());
        lua_rawget(L, -2);
        // Dropping the parent table keeps a single value above top, so index -1 is the current
        // value in each round and after the loop.
        lua_remove(L, -2);
    }
    // The luabind object keeps its own reference to the value, so it outlives the lua_settop
    // below.
    if (accepts(L, -1))
        found.function = luabind::object(luabind::from_stack(L, -1));
    else
        found.problem = std::string("names no ") + wanted + " the game's scripts defined";
    lua_settop(L, top);
    return found;
}

// True when the scripts' table WebContentMayName holds the name as a key with the value true.
bool IsListedForWebContent(const std::string& name)
{
    lua_State* L = ScriptManager::GetInstance()->GetLuaState();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, WebContentNamesTable);
    lua_rawget(L, -2);
    bool listed = false;
    if (lua_istable(L, -1))
    {
        // The whole dotted name is one key: "Bonuses.Fire" is looked up as it stands, not as Fire
        // inside Bonuses.
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, -2);
        // A value that merely counts as true in Lua, such as 1 or "yes", does not list the name.
        listed = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    }
    lua_settop(L, top);
    return listed;
}

GlobalFunction Find(const std::string& name, NameSource source, Accepts accepts, const char* wanted)
{
    // Asked before the walk, so an unlisted name gets the same refusal whether or not a function
    // of that name exists.
    if (source == NameSource::WebContent && !IsListedForWebContent(name))
    {
        GlobalFunction refused;
        refused.problem = std::string("is named by a model from a web package and is not listed in ") +
                          WebContentNamesTable + "; nothing runs";
        return refused;
    }
    return Walk(name, accepts, wanted);
}

} // namespace

void LoadEngineChunk(lua_State* L, const char* text)
{
    if (luaL_loadbufferx(L, text, std::strlen(text), EngineChunkName, "t") != LUA_OK)
        throw std::logic_error(lua_tostring(L, -1));
}

bool IsLuaFunctionName(const std::string& name)
{
    // Checked before splitting, so an overlong name from content is never cut into pieces.
    if (name.size() > MaxScriptNameBytes)
        return false;
    const std::vector<std::string> pieces = SplitAtDots(name);
    return std::all_of(pieces.begin(), pieces.end(), &IsIdentifier);
}

GlobalFunction FindGlobalFunction(const std::string& name, NameSource source)
{
    return Find(name, source, &IsScriptFunction, "script function");
}

GlobalFunction FindScriptClass(const std::string& name, NameSource source)
{
    return Find(name, source, &IsScriptMaker, "script class or function");
}

NameSource NameSourceOf(const Model& model)
{
    return model.IsWebContent() ? NameSource::WebContent : NameSource::LocalContent;
}

std::string ScriptFileProblem(NameSource source)
{
    return source == NameSource::WebContent ? "is named by a model from a web package, which runs no script file"
                                            : std::string();
}

std::string QuoteScriptName(const std::string& name) { return "\"" + BoundedText(name, MaxScriptNameBytes) + "\""; }

} // namespace Kavo
