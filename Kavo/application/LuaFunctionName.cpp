#include "Kavo/application/LuaFunctionName.h"

#include "Kavo/application/ScriptManager.h"

#include <lua.hpp>

#include <algorithm>
#include <iterator>
#include <vector>

namespace Kavo
{

namespace
{

const char* const LuaKeywords[] = {"and",   "break", "do",     "else", "elseif", "end",   "false", "for",
                                   "function", "goto", "if",  "in",   "local",  "nil",   "not",   "or",
                                   "repeat", "return", "then", "true", "until",  "while"};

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

} // namespace

bool IsLuaFunctionName(const std::string& name)
{
    const std::vector<std::string> pieces = SplitAtDots(name);
    return std::all_of(pieces.begin(), pieces.end(), &IsIdentifier);
}

GlobalFunction FindGlobalFunction(const std::string& name)
{
    GlobalFunction found;
    if (!IsLuaFunctionName(name))
    {
        found.problem = "is not a script function name (identifiers joined by dots)";
        return found;
    }
    const std::vector<std::string> pieces = SplitAtDots(name);
    luabind::object value = ScriptManager::GetInstance()->GetGlobal(pieces.front());
    for (std::size_t piece = 1; piece < pieces.size() && !IsLuaAbsent(value); ++piece)
        value = GetLuaField(value, pieces[piece]);
    if (LuaTypeOf(value) != LUA_TFUNCTION)
    {
        found.problem = "names no script function";
        return found;
    }
    found.function = value;
    return found;
}

} // namespace Kavo
