#pragma once

// C++ exceptions never cross Lua's C frames. Lua 5.2 is C: an exception that unwinds through its
// frames skips their exits, so the pcalls it passes are never told (a script's pcall does not
// return, the state keeps a dangling error handler, a raised C-call count and a coroutine that can
// never be resumed). So every C function that Lua can call and that runs C++ code converts every
// C++ exception into a Lua error before it returns to Lua:
//  - luabind's own functions do it themselves (its call wrapper catches);
//  - the C functions in the metatables of luabind's classes and of their instances (__index,
//    __newindex, __tostring, __eq, __lt, __le, __concat, __len, __call, __unm, the arithmetic
//    ones, whatever luabind puts there) are replaced by guarding closures (GuardNewClasses, run
//    with the finalizer guard whenever binders have registered classes); their finalizers
//    (__gc) run under the finalizer guard (LuaFinalizerGuard.h);
//  - the engine's own C functions and hooks that run C++ code are pushed as Guarded<Function>.
// The error is raised after the catch block has ended, past no C++ object with a destructor.

#include <lua.hpp>

namespace Kavo
{

namespace LuaExceptionBarrier
{

// Calls the C function on the caller's frame (it sees the caller's arguments and upvalues): its
// results, or a Lua error for a C++ exception it threw (the exception's text; for a luabind::error,
// the error value luabind left on the stack).
int Call(lua_State* L, lua_CFunction function);

// The function, guarded: what the engine pushes for a C function of its own.
template <lua_CFunction Function> int Guarded(lua_State* L)
{
    return Call(L, Function);
}

// Replaces each C function of the metatable at that index (but its __gc) by a closure that has the
// function's upvalues and calls it guarded.
void GuardMetatable(lua_State* L, int index);

// Guards the metatables of the luabind classes registered since the last call and of their
// instances, and luabind's shared ones (class objects, instances, function objects). Cheap when
// no class was registered.
void GuardNewClasses(lua_State* L);

} // namespace LuaExceptionBarrier

} // namespace Kavo
