/*
 * Collects the words the console can suggest from two sources: keys of Lua tables and model files
 * of the packages. GetLuaNames walks from the globals down the pieces of the word and lists the
 * table it ends in, leaving the Lua stack as it found it. GetModelPathNames gathers file names in
 * a set, then turns the model files among them into quoted paths.
 */
#include "Kavo/application/ConsoleNames.h"

#include "Kavo/resources/Package.h"
#include "Kavo/resources/Storage.h"

#include <lua.hpp>

#include <set>

namespace Kavo
{
namespace ConsoleText
{

namespace
{

const std::string ModelExtension = ".xml";

std::vector<std::string> SplitPieces(const std::string& word)
{
    std::vector<std::string> pieces(1);
    for (const char character : word)
    {
        if (character == '.' || character == ':')
            pieces.emplace_back();
        else
            pieces.back() += character;
    }
    return pieces;
}

} // namespace

Words GetLuaNames(lua_State* state, const std::string& word)
{
    Words names;
    if (!state)
        return names;
    const int top = lua_gettop(state);
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const std::vector<std::string> pieces = SplitPieces(word);
    bool stopped = false;
    for (const std::string& piece : pieces)
    {
        lua_pushlstring(state, piece.data(), piece.size());
        // Raw access runs no metamethods, so looking up a half-typed name cannot run script code.
        lua_rawget(state, -2);
        if (!lua_istable(state, -1))
        {
            // The last table reached stays on the stack, so "string.fo" still lists the keys of
            // string.
            lua_pop(state, 1);
            stopped = true;
            break;
        }
        lua_remove(state, -2);
    }
    const char last = word.empty() ? 0 : word.back();
    if (!stopped || (last != '.' && last != ':'))
    {
        lua_pushnil(state);
        while (lua_next(state, -2) != 0)
        {
            // The type is tested first because lua_tolstring would change a number key in place
            // and upset lua_next.
            if (lua_type(state, -2) == LUA_TSTRING)
            {
                std::size_t length = 0;
                const char* key = lua_tolstring(state, -2, &length);
                names.emplace_back(key, length);
            }
            lua_pop(state, 1);
        }
    }
    lua_settop(state, top);
    return names;
}

Words GetModelPathNames(const Storage& storage)
{
    std::set<std::string> files;
    for (const auto& package : storage.GetPackages())
    {
        std::vector<std::string> names;
        if (package && package->GetFilesRecursive("", names))
            files.insert(names.begin(), names.end());
    }
    Words paths;
    for (const std::string& file : files)
        if (file.size() > ModelExtension.size() &&
            file.compare(file.size() - ModelExtension.size(), ModelExtension.size(), ModelExtension) == 0)
            paths.push_back("\"" + file.substr(0, file.size() - ModelExtension.size()) + "\"");
    return paths;
}

} // namespace ConsoleText
} // namespace Kavo
