#pragma once

// Whatever the engine keeps from Lua is held through the main thread. A value handed over while a
// coroutine runs arrives as a luabind::object of the coroutine's thread: kept so, the engine would
// later call it on the suspended coroutine's stack, or, once the coroutine is collected, through
// freed memory. KeptLuaValue (every kept callback and script instance), the keepers' tokens and the
// other Lua values engine objects hold take their values through KeepOnMainThread.

#include <luabind/object.hpp>

struct lua_State;

namespace Kavo
{

lua_State* MainThreadOf(lua_State* L);

// The same value, referenced through the main thread (an empty object stays empty).
luabind::object KeepOnMainThread(const luabind::object& value);

} // namespace Kavo
