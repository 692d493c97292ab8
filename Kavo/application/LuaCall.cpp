/*
 * The non-template half of the protected calls into Lua: the nesting counter, the failure reports
 * and the wording of functions and values in them. ProtectedLuaCall opens a CallNesting, and its
 * catch blocks hand each kind of exception to the matching function here. The reports end in
 * ScriptManager::ReportMessage.
 */
#include "Kavo/application/LuaCall.h"

#include "Kavo/application/ScriptManager.h"

#include <boost/core/demangle.hpp>

#include <lauxlib.h>

#include <stdexcept>

namespace Kavo
{

namespace LuaCallDetail
{

namespace
{

void ReportMessage(lua_State* L, const std::string& message) { ScriptManager::GetInstance()->ReportMessage(message, L); }

int callDepth = 0;

} // namespace

// The outermost call runs at depth 1, so 32 nested calls pass and the 33rd is refused by TooDeep.
// A refused call is counted too, until its destructor restores the depth.
CallNesting::CallNesting() : outer(callDepth) { callDepth = outer + 1; }

CallNesting::~CallNesting() { callDepth = outer; }

int CallNesting::Depth() { return callDepth; }

bool CallNesting::TooDeep() const { return callDepth > MaxDepth; }

void ReportTooDeep(const std::string& what)
{
    ReportMessage(GetScriptState(), what + " was not called: Lua calls from the engine nested more than " +
                                        std::to_string(CallNesting::MaxDepth) + " deep");
}

void HandleLuaError(const std::string& what, const luabind::error& error)
{
    lua_State* L = error.state();
    // An empty stack holds no message to read or pop.
    if (lua_gettop(L) == 0)
        return;
    ScriptManager& scripts = *ScriptManager::GetInstance();
    if (!scripts.TakeHandlerReport(L))
        scripts.ReportMessage(scripts.ErrorMessageOnTop(L) + " (in " + what + ")", L);
    // The message is popped whether or not it was reported here, so a failed call does not leave
    // it on the stack.
    lua_pop(L, 1);
}

void ReportCastFailure(const std::string& what, const luabind::cast_failed& error)
{
    ReportMessage(error.state(),
                  what + ": a Lua value could not be converted to " + boost::core::demangle(error.info().name().c_str()));
}

void ReportException(const std::string& what, const std::exception& error)
{
    // A standard exception carries no Lua state, unlike the luabind errors above, so the script
    // manager's own is used.
    ReportMessage(ScriptManager::GetInstance()->GetLuaState(), what + ": " + error.what());
}

// Returns the same reference it was given, so it can wrap an argument in place. The exception is
// caught by ProtectedLuaCall and becomes a report.
const luabind::object& RequireLuaValue(const luabind::object& value, const std::string& what)
{
    if (!value.interpreter())
        throw std::invalid_argument(what + " is an empty Lua value");
    return value;
}

std::string DescribeFunction(const std::string& name, const luabind::object& function)
{
    if (!name.empty())
        return "function '" + name + "'";
    if (LuaTypeOf(function) != LUA_TFUNCTION)
        return "Lua function";
    lua_State* L = function.interpreter();
    lua_Debug info;
    function.push(L);
    // The ">" makes lua_getinfo take the function from the top of the stack and pop it, so nothing
    // is left to clean up.
    lua_getinfo(L, ">S", &info);
    return std::string("Lua function ") + info.short_src + ":" + std::to_string(info.linedefined);
}

std::string DescribeValue(const luabind::object& value)
{
    switch (LuaTypeOf(value))
    {
    case LUA_TNONE:
        return "no value";
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return luabind::object_cast<bool>(value) ? "true" : "false";
    case LUA_TNUMBER:
    {
        lua_State* L = value.interpreter();
        value.push(L);
        // lua_tostring turns the stack slot itself into a string, which is why a pushed copy is
        // used. The text is copied before the pop, as Lua may free it afterwards.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    case LUA_TSTRING:
    {
        const std::size_t shown = 40;
        std::string text = luabind::object_cast<std::string>(value);
        // A string of 50 bytes shows its first 40 followed by "...", while one of exactly 40 is
        // shown whole.
        return "\"" + (text.size() > shown ? text.substr(0, shown) + "..." : text) + "\"";
    }
    default:
        return std::string("a ") + lua_typename(value.interpreter(), luabind::type(value)) + " value";
    }
}

std::string DescribeExpectedType(const std::type_info& type, bool isBoolean, bool isNumber, bool isString)
{
    if (isBoolean)
        return "a boolean";
    if (isNumber)
        return "a number";
    if (isString)
        return "a string";
    return "a " + boost::core::demangle(type.name());
}

void ReportWrongResult(const std::string& function, const luabind::object& value, const std::string& expected)
{
    ReportMessage(ScriptManager::GetInstance()->GetLuaState(),
                  function + " returned " + DescribeValue(value) + " where " + expected + " is expected");
}

} // namespace LuaCallDetail

lua_State* GetScriptState() { return ScriptManager::GetInstance()->GetLuaState(); }

} // namespace Kavo
