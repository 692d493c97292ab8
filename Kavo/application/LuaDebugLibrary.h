#pragma once

// What scripts get of Lua's debug library. Every userdata in the script host is an engine value
// (a luabind instance or class, a function object, a file): its metatable holds the raw finalizer
// that frees the C++ object, and its user value holds the engine's links. The routes to them are
// closed: debug.getmetatable, debug.setmetatable, debug.getuservalue and debug.setuservalue raise
// a Lua error for a userdata, debug.getupvalue and debug.setupvalue for a C function (whose
// upvalues are engine values), and debug.getregistry raises one always. Everything else of the
// library (traceback, getinfo, locals, hooks) is as Lua has it, for every script and the console.

struct lua_State;

namespace Kavo
{

namespace LuaDebugLibrary
{

void Restrict(lua_State* L);

} // namespace LuaDebugLibrary

} // namespace Kavo
