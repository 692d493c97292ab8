#pragma once

// The one way engine code calls into Lua. A Lua error, a result of the wrong type or a C++
// exception on the way is reported through ScriptManager::OnRunTimeError, and the caller gets its
// fallback: nothing escapes into engine code.
//
//     CallLuaMethod(table, "OnUpdate", dt);                       // no result
//     bool handled = CallLuaMethodOr(false, table, "OnInputEvent", event);
//     CallLuaFunction(callback, button, position);
//     int cost = CallLuaFunctionOr(1, function, cellType);
//     CallLuaGlobal("OnFocusLost");

#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/ScriptManager.h"

#include <exception>
#include <string>
#include <utility>

namespace Kavo
{

namespace LuaCallDetail
{

// Saves the script host's error flag: an error handled here does not travel on, so it must not
// make the enclosing run keep quiet about a later error of its own.
class ErrorFlagGuard
{
public:
    ErrorFlagGuard();
    ~ErrorFlagGuard();

private:
    bool saved;
};

// Each reports one kind of failure; the luabind error was already shown by the message handler
// and is only taken off the stack.
void HandleLuaError(const luabind::error& error);
void ReportCastFailure(const std::string& what, const luabind::cast_failed& error);
void ReportException(const std::string& what, const std::exception& error);

} // namespace LuaCallDetail

// Runs call(); on failure reports it and returns fallback. `what` names the call in reports.
template <typename Result, typename Call>
Result ProtectedLuaCall(const std::string& what, Result fallback, Call&& call)
{
    LuaCallDetail::ErrorFlagGuard guard;
    try
    {
        return call();
    }
    catch (const luabind::error& error)
    {
        LuaCallDetail::HandleLuaError(error);
    }
    catch (const luabind::cast_failed& error)
    {
        LuaCallDetail::ReportCastFailure(what, error);
    }
    catch (const std::exception& error)
    {
        LuaCallDetail::ReportException(what, error);
    }
    return fallback;
}

template <typename Call> void ProtectedLuaCall(const std::string& what, Call&& call)
{
    ProtectedLuaCall(what, 0, [&] {
        call();
        return 0;
    });
}

template <typename Result, typename... Args>
Result CallLuaFunctionOr(Result fallback, const luabind::object& function, const Args&... args)
{
    return ProtectedLuaCall("Lua function", std::move(fallback),
                            [&] { return luabind::call_function<Result>(function, args...); });
}

template <typename... Args> void CallLuaFunction(const luabind::object& function, const Args&... args)
{
    ProtectedLuaCall("Lua function", [&] { luabind::call_function<void>(function, args...); });
}

// A method call: the field `name` of the table, called with the table first.
template <typename Result, typename... Args>
Result CallLuaMethodOr(Result fallback, const luabind::object& table, const std::string& name, const Args&... args)
{
    return ProtectedLuaCall(name, std::move(fallback),
                            [&] { return luabind::call_function<Result>(GetLuaField(table, name), table, args...); });
}

template <typename... Args>
void CallLuaMethod(const luabind::object& table, const std::string& name, const Args&... args)
{
    ProtectedLuaCall(name, [&] { luabind::call_function<void>(GetLuaField(table, name), table, args...); });
}

lua_State* GetScriptState();

template <typename Result, typename... Args>
Result CallLuaGlobalOr(Result fallback, const std::string& name, const Args&... args)
{
    return ProtectedLuaCall(name, std::move(fallback), [&] {
        return luabind::call_function<Result>(GetLuaField(luabind::globals(GetScriptState()), name), args...);
    });
}

template <typename... Args> void CallLuaGlobal(const std::string& name, const Args&... args)
{
    ProtectedLuaCall(name, [&] {
        luabind::call_function<void>(GetLuaField(luabind::globals(GetScriptState()), name), args...);
    });
}

} // namespace Kavo
