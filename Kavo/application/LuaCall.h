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
#include "Kavo/application/LuaStackBudget.h"
#include "Kavo/application/ScriptManager.h"

#include <exception>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Kavo
{

namespace LuaCallDetail
{

// Counts the engine's calls into Lua that are running inside one another. A hook that makes the
// engine run the same hook again (a detach hook detaching a new object) is cut off here, well
// before Lua's own C-stack limit, where even finalizers could no longer run. Each call puts back
// the depth it found, so the count is right after every call even if a frame inside was skipped.
// The stack itself is bounded by LuaStackBudget, checked with it.
class CallNesting
{
public:
    static constexpr int MaxDepth = 32;
    CallNesting();
    ~CallNesting();
    bool TooDeep() const;
    static int Depth();
    CallNesting(const CallNesting&) = delete;
    CallNesting& operator=(const CallNesting&) = delete;

private:
    int outer;
};
void ReportTooDeep(const std::string& what);
// Each reports one kind of failure. A Lua error that the message handler reported (with its
// traceback) is only taken off the stack; one it never saw (a memory error, an error in the
// handler itself) is reported here.
void HandleLuaError(const std::string& what, const luabind::error& error);
void ReportCastFailure(const std::string& what, const luabind::cast_failed& error);
void ReportException(const std::string& what, const std::exception& error);

// The value itself, or std::invalid_argument naming `what` when it is an empty object (one
// without a Lua state, which luabind cannot push or call).
const luabind::object& RequireLuaValue(const luabind::object& value, const std::string& what);
// The function that was called, for reports: "function 'name'" or "Lua function <source>:<line>".
std::string DescribeFunction(const std::string& name, const luabind::object& function);
// A value for reports: nil, true, 12, "text", or its type ("a table value").
std::string DescribeValue(const luabind::object& value);
// "a boolean", "a number", "a string" or the C++ type's name.
std::string DescribeExpectedType(const std::type_info& type, bool isBoolean, bool isNumber, bool isString);
// Reports "<function> returned <value> where <type> is expected".
void ReportWrongResult(const std::string& function, const luabind::object& value, const std::string& expected);

template <typename Result> std::string ExpectedTypeOf()
{
    return DescribeExpectedType(typeid(Result), std::is_same<Result, bool>::value,
                                std::is_arithmetic<Result>::value && !std::is_same<Result, bool>::value,
                                std::is_same<Result, std::string>::value);
}

// The result of a call as Result; a value that does not convert is reported with the function
// that returned it and gives the fallback.
template <typename Result>
Result ConvertResult(const std::string& name, const luabind::object& function, const luabind::object& result,
                     Result fallback)
{
    boost::optional<Result> converted = luabind::object_cast_nothrow<Result>(result);
    if (converted)
        return *converted;
    ReportWrongResult(DescribeFunction(name, function), result, ExpectedTypeOf<Result>());
    return fallback;
}

inline luabind::object ConvertResult(const std::string&, const luabind::object&, const luabind::object& result,
                                     const luabind::object&)
{
    return result;
}

} // namespace LuaCallDetail

// Runs call(); on failure reports it and returns fallback. `what` names the call in reports.
template <typename Result, typename Call>
Result ProtectedLuaCall(const std::string& what, Result fallback, Call&& call)
{
    LuaCallDetail::CallNesting nesting;
    if (nesting.TooDeep())
    {
        LuaCallDetail::ReportTooDeep(what);
        return fallback;
    }
    if (!LuaStackBudget::HasRoom())
    {
        LuaStackBudget::Report(what + " was not called");
        return fallback;
    }
    try
    {
        return call();
    }
    catch (const luabind::error& error)
    {
        LuaCallDetail::HandleLuaError(what, error);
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
    return ProtectedLuaCall("Lua function", fallback, [&] {
        using namespace LuaCallDetail;
        luabind::object result =
            luabind::call_function<luabind::object>(RequireLuaValue(function, "Lua function"), args...);
        return ConvertResult(std::string(), function, result, fallback);
    });
}

template <typename... Args> void CallLuaFunction(const luabind::object& function, const Args&... args)
{
    ProtectedLuaCall("Lua function", [&] {
        luabind::call_function<void>(LuaCallDetail::RequireLuaValue(function, "Lua function"), args...);
    });
}

// A method call: the field `name` of the table, called with the table first.
template <typename Result, typename... Args>
Result CallLuaMethodOr(Result fallback, const luabind::object& table, const std::string& name, const Args&... args)
{
    return ProtectedLuaCall(name, fallback, [&] {
        using namespace LuaCallDetail;
        luabind::object method = GetLuaField(RequireLuaValue(table, name), name);
        luabind::object result = luabind::call_function<luabind::object>(method, table, args...);
        return ConvertResult(name, method, result, fallback);
    });
}

template <typename... Args>
void CallLuaMethod(const luabind::object& table, const std::string& name, const Args&... args)
{
    ProtectedLuaCall(name, [&] {
        luabind::object method = GetLuaField(LuaCallDetail::RequireLuaValue(table, name), name);
        luabind::call_function<void>(method, table, args...);
    });
}

lua_State* GetScriptState();

template <typename Result, typename... Args>
Result CallLuaGlobalOr(Result fallback, const std::string& name, const Args&... args)
{
    return ProtectedLuaCall(name, fallback, [&] {
        luabind::object function = GetLuaField(luabind::globals(GetScriptState()), name);
        luabind::object result = luabind::call_function<luabind::object>(function, args...);
        return LuaCallDetail::ConvertResult(name, function, result, fallback);
    });
}

template <typename... Args> void CallLuaGlobal(const std::string& name, const Args&... args)
{
    ProtectedLuaCall(name, [&] {
        luabind::call_function<void>(GetLuaField(luabind::globals(GetScriptState()), name), args...);
    });
}

} // namespace Kavo
