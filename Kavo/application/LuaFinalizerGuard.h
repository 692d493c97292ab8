#pragma once

// Lua 5.2 passes a finalizer's (__gc) error on to whatever made the collector run: an incremental
// step inside any allocation of any script, or a full collection. A failing finalizer would then
// end an unrelated script, or leave the rest of its cycle's finalizers pending for the next
// collection. So every finalizer that scripts and luabind give runs guarded: the guard calls it
// under a protected call and records its error with the script host (LuaFinalizerErrors), and the
// collector never sees an error.
//
// Guarded are: a metatable's __gc at the time setmetatable or debug.setmetatable gives the
// metatable to a value (the only time Lua marks a value for finalization), a __gc that a script
// puts into such a metatable later (before each collection the engine runs), and the finalizer of
// the instances of every class registered with luabind (it calls an instance's "__finalize"; after
// a failure the instance's C++ object is still released, at once or at the next safe point).

struct lua_State;

namespace Kavo
{

namespace LuaFinalizerGuard
{

// Replaces setmetatable and debug.setmetatable with guarding ones.
void Install(lua_State* L);
// Guards the __gc of every metatable given so far and of the instances of every luabind class
// registered so far.
void GuardAll(lua_State* L);
// Guards the instances of the luabind classes registered since the last call (cheap when none).
void GuardNewClasses(lua_State* L);
// Runs again the finalizers of the class instances whose finalizer failed even with a
// "__finalize" that does nothing (one that runs deep in Lua's C stack fails for want of room):
// their C++ objects are released here. Also runs, guarded, the finalizers that came when too
// little native stack was left for Lua (LuaStackBudget). Only where no Lua function runs.
void RunDeferred(lua_State* L);

} // namespace LuaFinalizerGuard

} // namespace Kavo
