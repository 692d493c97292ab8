#pragma once

// Whatever the engine keeps from Lua is held through the main thread. A value handed over or made
// while a coroutine runs is a luabind::object of the coroutine's thread: kept so, the engine would
// later call it on the suspended coroutine's stack, or, once the coroutine is collected, go through
// freed memory. Engine memory stores a Lua value beyond the call that made it (a member of an
// engine object or of a value class Lua holds, a captured value of a kept function or of queued
// work) only as a MainThreadLuaValue, or in KeptLuaValue (kept callbacks and script instances,
// listed with their object's keeper): both take it through KeepOnMainThread. KeptLuaValuesTest
// (tests/application) finds any other luabind::object, luabind::handle or lua_State* that engine
// classes store or lambdas capture.

#include <luabind/object.hpp>

struct lua_State;

namespace Kavo
{

lua_State* MainThreadOf(lua_State* L);

// The same value, referenced through the main thread (an empty object stays empty).
luabind::object KeepOnMainThread(const luabind::object& value);

// A Lua value that engine memory keeps: always referenced through the main thread, whichever
// thread gave it.
class MainThreadLuaValue
{
public:
    MainThreadLuaValue() = default;
    explicit MainThreadLuaValue(const luabind::object& value) : value(KeepOnMainThread(value)) {}

    const luabind::object& Get() const { return value; }

private:
    luabind::object value;
};

// What queued work keeps of a call's arguments (a lambda capturing a parameter pack): Lua values
// as MainThreadLuaValue, other values as they are. KeptArgument gives each back for the call.
template <typename T> const T& KeepArgument(const T& value)
{
    return value;
}
inline MainThreadLuaValue KeepArgument(const luabind::object& value)
{
    return MainThreadLuaValue(value);
}
template <typename T> const T& KeptArgument(const T& value)
{
    return value;
}
inline const luabind::object& KeptArgument(const MainThreadLuaValue& value)
{
    return value.Get();
}

} // namespace Kavo
