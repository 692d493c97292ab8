#pragma once

// The argument forms of Script::CallHandler and Script::CallHandlerOr. Include this header where
// a component calls a script handler with arguments or reads its result.

#include "Kavo/application/LuaCall.h"
#include "Kavo/object/Components/Script.h"
#include "Kavo/object/LuaHandle.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace Kavo
{
namespace Components
{

namespace ScriptCallDetail
{

// An object, component or switch passed by reference goes to Lua as a handle (through its
// pointer); any other value goes as a copy.
template <typename T> const T& AsArgument(const T& value, std::false_type)
{
    return value;
}
template <typename T> T* AsArgument(const T& value, std::true_type)
{
    return const_cast<T*>(&value);
}
template <typename T> decltype(auto) AsArgument(const T& value)
{
    return AsArgument(value, IsLuaHandled<T>());
}

template <typename T> struct IsHandledPointer : std::false_type
{
};
template <typename T> struct IsHandledPointer<T*> : IsLuaHandled<T>
{
};
template <typename T>
constexpr std::size_t HeldCount = IsLuaHandled<T>::value || IsHandledPointer<T>::value ? 1 : 0;

// Holds every object and component among a handler call's arguments from before the handler's
// look-up (the instance's __index runs any script) until the call is over: a script that the
// look-up or the handler runs may remove them, but none is freed while the call still converts it.
template <typename... Args> class ArgumentHold
{
public:
    explicit ArgumentHold(const Args&... args) { (Take(args), ...); }

private:
    template <typename T> void Take(const T& value)
    {
        if constexpr (IsLuaHandled<T>::value)
            holds[next++].Take(value);
        else if constexpr (IsHandledPointer<T>::value)
        {
            if (value)
                holds[next].Take(*value);
            ++next;
        }
    }

    std::array<LuaCallHold, (HeldCount<Args> + ... + 0)> holds;
    std::size_t next = 0;
};

} // namespace ScriptCallDetail

template <typename First, typename... Rest>
void Script::CallHandler(const std::string& name, const First& first, const Rest&... rest)
{
    const ScriptCallDetail::ArgumentHold<First, Rest...> hold(first, rest...);
    luabind::object self = FindHandler(name);
    if (self.is_valid())
        CallLuaMethod(self, name, ScriptCallDetail::AsArgument(first), ScriptCallDetail::AsArgument(rest)...);
}

template <typename Result, typename... Args>
Result Script::CallHandlerOr(Result fallback, const std::string& name, const Args&... args)
{
    const ScriptCallDetail::ArgumentHold<Args...> hold(args...);
    luabind::object self = FindHandler(name);
    if (!self.is_valid())
        return fallback;
    return CallLuaMethodOr(std::move(fallback), self, name, ScriptCallDetail::AsArgument(args)...);
}

} // namespace Components
} // namespace Kavo
