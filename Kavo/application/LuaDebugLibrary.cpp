/*
 * Replaces selected functions of the global debug table with C closures that check the first
 * argument, then either raise a Lua error or forward the call to the library function they hold.
 */
#include "Kavo/application/LuaDebugLibrary.h"

#include <lua.hpp>

#include <initializer_list>

namespace Kavo
{

namespace LuaDebugLibrary
{

namespace
{

// Each wrapper has the library function as upvalue 1 and its name as upvalue 2, and looks at the
// first argument.
int Refused(lua_State* L, const char* what)
{
    return luaL_error(L, "debug.%s: %s", lua_tostring(L, lua_upvalueindex(2)), what);
}

int CallLibraryFunction(lua_State* L)
{
    // The original goes beneath the arguments, as lua_call expects: with two arguments the top
    // becomes 3 and 2 are passed. The call consumes them all, so the final top is the result
    // count.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

bool IsUserdata(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
}

int RefusingUserdata(lua_State* L)
{
    // A missing argument has type LUA_TNONE and passes, leaving the library to raise its own
    // argument error.
    if (IsUserdata(L, 1))
        return Refused(L, "an engine value (userdata) is not open to scripts");
    return CallLibraryFunction(L);
}

int RefusingCFunctions(lua_State* L)
{
    if (lua_iscfunction(L, 1))
        return Refused(L, "the upvalues of a C function are not open to scripts");
    return CallLibraryFunction(L);
}

int RefusingAlways(lua_State* L) { return Refused(L, "the registry is not open to scripts"); }

void Wrap(lua_State* L, const char* name, lua_CFunction check)
{
    lua_getfield(L, -1, name);
    lua_pushstring(L, name);
    // The closure pops both values as its upvalues, so the debug table is at -2 again once it is
    // pushed.
    lua_pushcclosure(L, check, 2);
    lua_setfield(L, -2, name);
}

} // namespace

void Restrict(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_getfield(L, -1, "debug");
    if (lua_istable(L, -1))
    {
        for (const char* name : {"getmetatable", "setmetatable", "getuservalue", "setuservalue"})
            Wrap(L, name, &RefusingUserdata);
        for (const char* name : {"getupvalue", "setupvalue"})
            Wrap(L, name, &RefusingCFunctions);
        Wrap(L, "getregistry", &RefusingAlways);
    }
    // Pops the globals table and the debug field, which is there even when it is nil.
    lua_pop(L, 2);
}

} // namespace LuaDebugLibrary

} // namespace Kavo
