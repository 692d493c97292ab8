/*
 * Moves a coroutine's value across stacks so that the object kept refers to the main thread, which
 * outlives every coroutine.
 */
#include "Kavo/application/LuaMainThread.h"

#include <lua.hpp>

namespace Kavo
{

lua_State* MainThreadOf(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}

luabind::object KeepOnMainThread(const luabind::object& value)
{
    lua_State* L = value.interpreter();
    if (!L)
        return value;
    lua_State* main = MainThreadOf(L);
    if (main == L)
        return value;
    // Each stack ends at its starting height: lua_xmove pops the copy from L.
    value.push(L);
    lua_xmove(L, main, 1);
    luabind::object kept(luabind::from_stack(main, -1));
    lua_pop(main, 1);
    return kept;
}

} // namespace Kavo
