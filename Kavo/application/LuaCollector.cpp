#include "Kavo/application/LuaCollector.h"

#include "Kavo/application/LuaExceptionBarrier.h"
#include "Kavo/application/LuaStackBudget.h"
#include "Kavo/application/ScriptManager.h"

#include <lua.hpp>

namespace Kavo
{

namespace
{

LuaCollector* installed = nullptr;

int StepFromHook(lua_State* L)
{
    installed->StepIfDue(L);
    return 0;
}

int CallGc(lua_State* L)
{
    const int what = int(lua_tointeger(L, 1));
    const int data = int(lua_tointeger(L, 2));
    lua_pushinteger(L, lua_gc(L, what, data));
    return 1;
}

} // namespace

void LuaCollector::Install(lua_State* L)
{
    installed = this;
    lua_gc(L, LUA_GCSTOP, 0);
    // New threads take their hook from the thread that makes them, so every coroutine has it too.
    lua_sethook(L, &LuaCollector::CountHook, LUA_MASKCOUNT, hookInstructions);
    lua_pushcfunction(L, &LuaExceptionBarrier::Guarded<&LuaCollector::ScriptCollectGarbage>);
    lua_setglobal(L, "collectgarbage");
    heapAtLastStep = HeapKilobytes(L);
}

void LuaCollector::SetPacingForTests(int newStepKilobytes, int newHookInstructions)
{
    stepKilobytes = newStepKilobytes;
    hookInstructions = newHookInstructions;
    lua_State* L = ScriptManager::GetInstance()->GetLuaState();
    lua_sethook(L, &LuaCollector::CountHook, LUA_MASKCOUNT, hookInstructions);
}

void LuaCollector::RestoreHook(lua_State* L)
{
    if (!lua_gethook(L))
        lua_sethook(L, &LuaCollector::CountHook, LUA_MASKCOUNT, hookInstructions);
}

int LuaCollector::HeapKilobytes(lua_State* L) { return lua_gc(L, LUA_GCCOUNT, 0); }

void LuaCollector::CountHook(lua_State* L, lua_Debug* info)
{
    if (info->event == LUA_HOOKCOUNT && installed)
        LuaExceptionBarrier::Call(L, &StepFromHook);
}

void LuaCollector::StepIfDue(lua_State* L)
{
    if (holds > 0 || pausedByScripts || stepping)
        return;
    const int grown = HeapKilobytes(L) - heapAtLastStep;
    if (grown >= stepKilobytes)
        Step(L, grown);
}

bool LuaCollector::Step(lua_State* L, int kilobytes)
{
    int cycleEnded = 0;
    const bool wasStepping = stepping;
    stepping = true;
    ProtectedGc(L, LUA_GCSTEP, kilobytes, cycleEnded);
    stepping = wasStepping;
    if (cycleEnded)
        SettleAfterFullCollection(L);
    else
        heapAtLastStep = HeapKilobytes(L);
    return cycleEnded != 0;
}

// Between cycles the collector waits until the heap has grown by Lua's pause (a percentage of
// what the cycle left), as Lua's own pacing does.
void LuaCollector::SettleAfterFullCollection(lua_State* L)
{
    const int pause = lua_gc(L, LUA_GCSETPAUSE, 0);
    lua_gc(L, LUA_GCSETPAUSE, pause);
    const long long left = HeapKilobytes(L);
    heapAtLastStep = int(left * pause / 100);
}

bool LuaCollector::CollectFully(lua_State* L)
{
    int unused = 0;
    const bool wasStepping = stepping;
    stepping = true;
    const bool collected = ProtectedGc(L, LUA_GCCOLLECT, 0, unused);
    stepping = wasStepping;
    SettleAfterFullCollection(L);
    return collected;
}

bool LuaCollector::ProtectedGc(lua_State* L, int what, int data, int& result)
{
    // A step or a collection runs finalizers, which are script code. With too little stack left
    // for them the step is not taken (another comes with the heap's growth), and a collection
    // waits for the next safe point.
    if ((what == LUA_GCSTEP || what == LUA_GCCOLLECT) && !LuaStackBudget::HasRoom())
    {
        if (what == LUA_GCCOLLECT)
            ScriptManager::GetInstance()->RequestGarbageCollection();
        return true;
    }
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &CallGc);
    lua_pushinteger(L, what);
    lua_pushinteger(L, data);
    const bool done = lua_pcall(L, 2, 1, 0) == LUA_OK;
    if (done)
        result = int(lua_tointeger(L, -1));
    else
        ScriptManager::GetInstance()->RecordFinalizerError(ScriptManager::GetInstance()->ErrorMessageOnTop(L));
    lua_settop(L, top);
    return done;
}

// collectgarbage as Lua 5.2's base library has it, with the automatic collector replaced by the
// engine's paced steps, and a finalizer's error counted as a finalizer's instead of raised.
int LuaCollector::ScriptCollectGarbage(lua_State* L)
{
    static const char* const options[] = {"stop",     "restart",   "collect",    "count",        "step",
                                          "setpause", "setstepmul", "isrunning", "generational", "incremental",
                                          nullptr};
    static const int codes[] = {LUA_GCSTOP,     LUA_GCSTOP,     LUA_GCCOLLECT,     LUA_GCCOUNT, LUA_GCSTEP,
                                LUA_GCSETPAUSE, LUA_GCSETSTEPMUL, LUA_GCISRUNNING, LUA_GCGEN,   LUA_GCINC};
    const int option = luaL_checkoption(L, 1, "collect", options);
    const int data = luaL_optint(L, 2, 0);
    LuaCollector& collector = *installed;
    switch (codes[option])
    {
    case LUA_GCSTOP:
        collector.pausedByScripts = option == 0;
        lua_pushinteger(L, 0);
        return 1;
    case LUA_GCISRUNNING:
        lua_pushboolean(L, !collector.pausedByScripts);
        return 1;
    case LUA_GCCOLLECT:
        collector.CollectFully(L);
        lua_pushinteger(L, 0);
        return 1;
    case LUA_GCCOUNT:
        lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_Number(lua_gc(L, LUA_GCCOUNTB, 0)) / 1024);
        lua_pushinteger(L, lua_gc(L, LUA_GCCOUNTB, 0));
        return 2;
    case LUA_GCSTEP:
        lua_pushboolean(L, collector.Step(L, data));
        return 1;
    default:
    {
        int result = 0;
        collector.ProtectedGc(L, codes[option], data, result);
        lua_pushinteger(L, result);
        return 1;
    }
    }
}

LuaCollector::Hold::Hold(LuaCollector& collector) : collector(collector) { ++collector.holds; }

LuaCollector::Hold::~Hold() { --collector.holds; }

} // namespace Kavo
