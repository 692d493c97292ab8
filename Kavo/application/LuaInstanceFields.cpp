/*
 * Finds or makes the field table that belongs to one instance alone.
 */
#include "Kavo/application/LuaInstanceFields.h"

#include <lua.hpp>

namespace Kavo
{

void PushOwnFieldTable(lua_State* L, int instance)
{
    instance = lua_absindex(L, instance);
    lua_getuservalue(L, instance);
    // A table without a metatable is taken for the class's, which a write would change for its
    // other instances too.
    if (lua_istable(L, -1) && lua_getmetatable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_newtable(L);
    if (lua_istable(L, -2))
    {
        lua_pushvalue(L, -2);
        lua_setmetatable(L, -2);
    }
    lua_remove(L, -2);
    lua_pushvalue(L, -1);
    lua_setuservalue(L, instance);
}

} // namespace Kavo
