#pragma once

// The argument forms of Script::CallHandler and Script::CallHandlerOr. Include this header where
// a component calls a script handler with arguments or reads its result.

#include "Kavo/application/LuaCall.h"
#include "Kavo/object/Components/Script.h"
#include "Kavo/object/LuaHandle.h"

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

} // namespace ScriptCallDetail

template <typename First, typename... Rest>
void Script::CallHandler(const std::string& name, const First& first, const Rest&... rest)
{
    luabind::object self = FindHandler(name);
    if (self.is_valid())
        CallLuaMethod(self, name, ScriptCallDetail::AsArgument(first), ScriptCallDetail::AsArgument(rest)...);
}

template <typename Result, typename... Args>
Result Script::CallHandlerOr(Result fallback, const std::string& name, const Args&... args)
{
    luabind::object self = FindHandler(name);
    if (!self.is_valid())
        return fallback;
    return CallLuaMethodOr(std::move(fallback), self, name, ScriptCallDetail::AsArgument(args)...);
}

} // namespace Components
} // namespace Kavo
