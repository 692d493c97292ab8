#include "Kavo/application/LuaFinalizerGuard.h"

#include "Kavo/application/LuaInstanceFields.h"
#include "Kavo/application/LuaStackBudget.h"
#include "Kavo/application/ScriptManager.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>

#include <lua.hpp>

namespace Kavo
{

namespace LuaFinalizerGuard
{

namespace
{

// Registry keys (their addresses): the weak-keyed set of the metatables that setmetatable guarded;
// the instances whose finalizer failed twice, each with that finalizer (RunDeferred).
const char guardedMetatablesKey = 0;
const char deferredInstancesKey = 0;

void RecordError(lua_State* L)
{
    // Nothing may be thrown through Lua's C frames.
    try
    {
        ScriptManager::GetInstance()->RecordFinalizerError(ScriptManager::GetInstance()->ErrorMessageOnTop(L));
    }
    catch (...)
    {
    }
    lua_pop(L, 1);
}

// Calls the finalizer in upvalue 1 with the value; false when it failed (the error is recorded).
bool CallFinalizer(lua_State* L, int value)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, value);
    if (lua_pcall(L, 1, 0, 0) == LUA_OK)
        return true;
    RecordError(L);
    return false;
}

int DoNothing(lua_State*) { return 0; }

// Keeps the instance with the function on top of the stack (taken off) for RunDeferred.
void Defer(lua_State* L, int instance)
{
    instance = lua_absindex(L, instance);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &deferredInstancesKey);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &deferredInstancesKey);
    }
    lua_pushvalue(L, instance);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// A finalizer that would start with too little native stack left for Lua runs at the next safe
// point instead, under its guard (the running one, with the same upvalues). True when deferred.
bool DeferredForStack(lua_State* L, lua_CFunction guard)
{
    if (LuaStackBudget::HasRoom())
        return false;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushcclosure(L, guard, 2);
    Defer(L, 1);
    return true;
}

int GuardedFinalizer(lua_State* L)
{
    if (!DeferredForStack(L, &GuardedFinalizer))
        CallFinalizer(L, 1);
    return 0;
}

// True when the value at that index has the metatable in upvalue 2: luabind's finalizers take
// their value as one of theirs unchecked, and a script can call a metatable's __gc with anything.
bool IsOwnValue(lua_State* L, int value)
{
    if (!lua_isuserdata(L, value) || !lua_getmetatable(L, value))
        return false;
    const bool own = lua_rawequal(L, -1, lua_upvalueindex(2)) != 0;
    lua_pop(L, 1);
    return own;
}

// luabind's finalizer of a class instance calls the instance's "__finalize" first, and when that
// fails the C++ object is never released. So after a failure the instance gets a "__finalize" of
// its own that does nothing and goes again.
int GuardedInstanceFinalizer(lua_State* L)
{
    if (!IsOwnValue(L, 1) || DeferredForStack(L, &GuardedInstanceFinalizer) || CallFinalizer(L, 1))
        return 0;
    PushOwnFieldTable(L, 1);
    lua_pushcfunction(L, &DoNothing);
    lua_setfield(L, -2, "__finalize");
    if (CallFinalizer(L, 1))
        return 0;
    // One that runs deep in Lua's C stack fails for want of room ("C stack overflow") whatever it
    // does.
    lua_pushvalue(L, lua_upvalueindex(1));
    Defer(L, 1);
    return 0;
}

// The finalizer of luabind's own values (class objects, function objects).
int GuardedEngineFinalizer(lua_State* L)
{
    if (IsOwnValue(L, 1) && !DeferredForStack(L, &GuardedEngineFinalizer))
        CallFinalizer(L, 1);
    return 0;
}

bool IsGuard(lua_CFunction function)
{
    return function == &GuardedFinalizer || function == &GuardedInstanceFinalizer || function == &GuardedEngineFinalizer;
}

// Guards the __gc of the metatable at that index when it is a function that is not guarded yet.
// The guard has the finalizer as upvalue 1 and the metatable as upvalue 2.
void GuardMetatable(lua_State* L, int metatable, lua_CFunction guard = &GuardedFinalizer)
{
    metatable = lua_absindex(L, metatable);
    lua_pushliteral(L, "__gc");
    lua_rawget(L, metatable);
    if (lua_isfunction(L, -1) && !IsGuard(lua_tocfunction(L, -1)))
    {
        lua_pushliteral(L, "__gc");
        lua_insert(L, -2);
        lua_pushvalue(L, metatable);
        lua_pushcclosure(L, guard, 2);
        lua_rawset(L, metatable);
    }
    else
        lua_pop(L, 1);
}

void PushGuardedMetatables(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &guardedMetatablesKey);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &guardedMetatablesKey);
}

// setmetatable(value, metatable) as the function in upvalue 1, with the metatable's __gc guarded
// first (Lua marks the value for finalization when the metatable has one).
int GuardingSetMetatable(lua_State* L)
{
    if (lua_istable(L, 2))
    {
        GuardMetatable(L, 2);
        PushGuardedMetatables(L);
        lua_pushvalue(L, 2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces the field of the table on top of the stack with a guarding function around it.
void ReplaceSetMetatable(lua_State* L, const char* field)
{
    lua_getfield(L, -1, field);
    if (lua_isfunction(L, -1))
    {
        lua_pushcclosure(L, &GuardingSetMetatable, 1);
        lua_setfield(L, -2, field);
    }
    else
        lua_pop(L, 1);
}

} // namespace

void Install(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    ReplaceSetMetatable(L, "setmetatable");
    lua_getfield(L, -1, "debug");
    if (lua_istable(L, -1))
        ReplaceSetMetatable(L, "setmetatable");
    lua_pop(L, 2);
}

namespace
{

std::size_t guardedClassCount = 0;

void GuardRegistryMetatable(lua_State* L, int reference, lua_CFunction guard)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    if (lua_istable(L, -1))
        GuardMetatable(L, -1, guard);
    lua_pop(L, 1);
}

void GuardClasses(lua_State* L, const luabind::detail::class_registry& registry)
{
    for (const auto& entry : registry.get_classes())
        GuardRegistryMetatable(L, entry.second->metatable_ref(), &GuardedInstanceFinalizer);
    GuardRegistryMetatable(L, registry.cpp_instance(), &GuardedInstanceFinalizer);
    for (int reference : {registry.cpp_class(), registry.lua_class(), registry.lua_function()})
        GuardRegistryMetatable(L, reference, &GuardedEngineFinalizer);
    guardedClassCount = registry.get_classes().size();
}

} // namespace

void RunDeferred(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &deferredInstancesKey);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &deferredInstancesKey);
    lua_pushnil(L);
    while (lua_next(L, top + 1))
    {
        lua_pushvalue(L, -2);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK)
            RecordError(L);
    }
    lua_settop(L, top);
}

void GuardNewClasses(lua_State* L)
{
    const luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    if (registry && registry->get_classes().size() != guardedClassCount)
        GuardClasses(L, *registry);
}

void GuardAll(lua_State* L)
{
    const int top = lua_gettop(L);
    PushGuardedMetatables(L);
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        lua_pop(L, 1);
        if (lua_istable(L, -1))
            GuardMetatable(L, -1);
    }
    lua_settop(L, top);
    if (const luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L))
        GuardClasses(L, *registry);
}

} // namespace LuaFinalizerGuard

} // namespace Kavo
