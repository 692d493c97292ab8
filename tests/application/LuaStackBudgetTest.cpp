// Scripts that recurse through the engine, each level first nesting Lua-to-C calls (string.gsub
// calling back into Lua), on one thread or in a coroutine of its own, must end in one report
// before the native stack runs out (under AddressSanitizer in the test build), and the engine's
// next hook must run. And every entry from the engine into Lua refuses, with its fallback, on a
// thread whose stack is smaller than the margin.

#include "LuaTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/gui/GuiTestSupport.h"

#include "Kavo/application/KeyCode.h"
#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaStackBudget.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/LuaHandle.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <pthread.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <tuple>

using namespace KavoTest;
using Kavo::LuaStackBudget;
using Kavo::ScriptManager;

namespace
{

const char* const outOfStack = "Lua calls from the engine ran out of stack";
const char* const tooDeep = "Lua calls from the engine nested more than 32 deep";
const char* const luaOverflow = "C stack overflow";

// A recursion through the engine: "__level(body)" runs one level's body (the engine call that
// leads to the next level). Then the same engine route once more, which sets "__next".
struct Route
{
    const char* name;
    const char* recursion;
    const char* next;
};

const Route routes[] = {
    {"detach hook",
     "local function hook()\n"
     "  __level(function() local o = CreateObject() o:SetOnDetach(hook) o:AttachTo(CreateObject()) o:Detach() end)\n"
     "end\n"
     "hook()",
     "local o = CreateObject() o:SetOnDetach(function() __next = true end) o:AttachTo(CreateObject()) o:Detach()"},
    {"index look-up of a script instance",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local script = o:AddComponent('Kavo::Components::Script', 'Script')\n"
     "local instance = {} script:SetHandler(instance)\n"
     "setmetatable(instance, {__index = function(_, key) return __level(function() return script:Get(key) end) end})\n"
     "script:Get('x') setmetatable(instance, nil)",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local script = o:AddComponent('Kavo::Components::Script', 'Script')\n"
     "local instance = {} script:SetHandler(instance)\n"
     "setmetatable(instance, {__index = function() return true end})\n"
     "__next = script:Get('x') setmetatable(instance, nil)"},
    {"update hook",
     "local function hook()\n"
     "  __level(function()\n"
     "    local o = CreateObject() o:AddComponent('Kavo::Components::CustomUpdate', 'Tick').Update:Set(hook)\n"
     "    __update(o)\n"
     "  end)\n"
     "end\n"
     "hook()",
     "local o = CreateObject()\n"
     "o:AddComponent('Kavo::Components::CustomUpdate', 'Tick').Update:Set(function() __next = true end)\n"
     "__update(o)"},
    {"changer finish hook",
     "local function hook()\n"
     "  __level(function()\n"
     "    local changer = CreateObject():AddComponent('Kavo::Components::KeyChanger', 'Move')\n"
     "    changer.OnFinish:Set(hook) changer:RewindToEnd()\n"
     "  end)\n"
     "end\n"
     "hook()",
     "local changer = CreateObject():AddComponent('Kavo::Components::KeyChanger', 'Move')\n"
     "changer.OnFinish:Set(function() __next = true end) changer:RewindToEnd()"},
    {"dialog answer",
     "local function answer()\n"
     "  __level(function() CreateYesNoDialog('Sure?', answer):AttachTo(__scene()) __pressEnter() end)\n"
     "end\n"
     "answer()",
     "CreateYesNoDialog('Sure?', function() __next = true end):AttachTo(__scene()) __pressEnter()"},
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

using RecursionCase = std::tuple<Route, bool, int>; // route, a coroutine per level, gsub levels

std::string NameOf(const ::testing::TestParamInfo<RecursionCase>& info)
{
    return ToCaseName(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "CoroutinePerLevel" : "OneThread") +
           std::to_string(std::get<2>(info.param)) + "Gsub";
}

class LuaStackBudgetRecursion : public GuiFixture, public ::testing::WithParamInterface<RecursionCase>
{
protected:
    LuaStackBudgetRecursion()
    {
        current = this;
        // The engine's standard dialogs.
        storage.Mount("../data", false);
        game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());
        luabind::module(Lua())[luabind::def("__update", &UpdateObject), luabind::def("__pressEnter", &PressEnter)];
        RunLua("function __scene() return GetGame():GetRootObject() end\n"
               "function __nestGsub(levels, body)\n"
               "  if levels == 0 then return body() end\n"
               "  local result\n"
               "  string.gsub('a', 'a', function() result = __nestGsub(levels - 1, body) end)\n"
               "  return result\n"
               "end\n"
               "function __level(body)\n"
               "  __levels = __levels + 1\n"
               "  local function run() return __nestGsub(__gsubLevels, body) end\n"
               "  if __coroutinePerLevel then return coroutine.wrap(run)() end\n"
               "  return run()\n"
               "end");
    }
    ~LuaStackBudgetRecursion() override
    {
        RunLua("__scene, __nestGsub, __level, __levels, __next = nil\n"
               "__update, __pressEnter, __coroutinePerLevel, __gsubLevels = nil\n"
               "collectgarbage()");
        ClearScene();
        current = nullptr;
    }

    // The engine's update pass over the object's tree, as a frame runs it.
    static void UpdateObject(const Kavo::ObjectPtr& object) { Kavo::RunUpdatePipe(object, 0.02f); }
    static void PressEnter() { current->Key(Kavo::KeyCode::Enter); }
    static LuaStackBudgetRecursion* current;
};

LuaStackBudgetRecursion* LuaStackBudgetRecursion::current = nullptr;

std::string AllReports(const LuaErrors& errors)
{
    std::string all;
    for (std::size_t i = 0; i < errors.Count(); ++i)
        all += errors.Line(i) + "\n";
    return all;
}

TEST_P(LuaStackBudgetRecursion, EndsInOneReportAndTheNextHookRuns)
{
    const Route& route = std::get<0>(GetParam());
    const bool coroutinePerLevel = std::get<1>(GetParam());
    const int gsubLevels = std::get<2>(GetParam());
    RunLua("__levels, __next = 0, false __coroutinePerLevel = " + std::string(coroutinePerLevel ? "true" : "false") +
           " __gsubLevels = " + std::to_string(gsubLevels));
    LuaErrors errors;
    RunLua(route.recursion);
    ASSERT_EQ(errors.Count(), 1u) << AllReports(errors);
    const std::string report = errors.Line(0);
    const bool ended = report.find(outOfStack) != std::string::npos || report.find(tooDeep) != std::string::npos ||
                       report.find(luaOverflow) != std::string::npos;
    EXPECT_TRUE(ended) << report;
    // Lua's own count starts afresh from the main thread's in each coroutine: with 120 nested
    // calls a level it never reaches its limit, and only the stack's budget ends the recursion.
    if (coroutinePerLevel && gsubLevels == 120)
        EXPECT_NE(report.find(outOfStack), std::string::npos) << report;
    EXPECT_GT(Eval<int>("__levels"), 1);

    RunLua(route.next);
    EXPECT_TRUE(Eval<bool>("__next"));
    EXPECT_EQ(errors.Count(), 1u) << AllReports(errors);
}

INSTANTIATE_TEST_SUITE_P(Routes, LuaStackBudgetRecursion,
                         ::testing::Combine(::testing::ValuesIn(routes), ::testing::Bool(), ::testing::Values(0, 120, 190)),
                         NameOf);

// Runs the work on a thread of its own whose stack has that many bytes, and waits for it.
void RunOnThreadWithStack(std::size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const int sized = pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const auto entry = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const int made = sized == 0 ? pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work))
                                : sized;
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(made, 0) << bytes;
    pthread_join(thread, nullptr);
}

// A worker thread's stack with less room than Lua may need.
const std::size_t shortStack = 1024 * 1024;
static_assert(shortStack < LuaStackBudget::Margin, "the short stack is shorter than the margin");

std::size_t LeftOnThreadWithStack(std::size_t bytes)
{
    std::size_t left = 0;
    RunOnThreadWithStack(bytes, [&] { left = LuaStackBudget::Left(); });
    return left;
}

TEST(LuaStackBudget, FindsTheEndOfTheMainThreadsStackAndOfEachWorkerThreads)
{
    const std::size_t mainLeft = LuaStackBudget::Left();
    EXPECT_GT(mainLeft, LuaStackBudget::Margin);
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    if (limit.rlim_cur != RLIM_INFINITY)
        EXPECT_LT(mainLeft, limit.rlim_cur);

    const std::size_t mebibyte = 1024 * 1024;
    for (std::size_t size : {1 * mebibyte, 4 * mebibyte, 16 * mebibyte})
    {
        const std::size_t left = LeftOnThreadWithStack(size);
        EXPECT_LT(left, size) << size;
        EXPECT_GT(left, size - 256 * 1024) << size;
    }
}

// An engine entry into Lua, run where the stack is short: it must neither enter Lua (which would
// set "__entered") nor fail other than with the one report; check looks at its fallback.
struct Entry
{
    const char* name;
    const char* setUp;
    std::function<void()> enter;
    std::function<void()> check;
};

// Read raw: a protected read is itself an entry.
luabind::object Global(const char* name) { return luabind::globals(Lua())[name]; }

int fallbackSeen = 0;

const Entry entries[] = {
    {"function call", "function __f() __entered = true return 1 end",
     [] { fallbackSeen = Kavo::CallLuaFunctionOr(7, Global("__f")); }, [] { EXPECT_EQ(fallbackSeen, 7); }},
    {"method call", "__t = {} function __t:M() __entered = true end",
     [] { Kavo::CallLuaMethod(Global("__t"), "M"); }, nullptr},
    {"global function call", "function __g() __entered = true end", [] { Kavo::CallLuaGlobal("__g"); }, nullptr},
    {"field look-up through __index",
     "__t = setmetatable({}, {__index = function() __entered = true return 1 end})",
     [] { fallbackSeen = Kavo::LuaTypeOf(Kavo::GetLuaField(Global("__t"), "x")); },
     [] { EXPECT_EQ(fallbackSeen, LUA_TNIL); }},
    {"script text", "", [] { ScriptManager::GetInstance()->RunString("__entered = true"); }, nullptr},
    {"global set through __newindex",
     "setmetatable(_G, {__newindex = function(t, k, v) rawset(t, k, v) __entered = __entered or k == '__x' end})",
     [] { ScriptManager::GetInstance()->SetGlobal("__x", 1); },
     [] { EXPECT_TRUE(Eval<bool>("rawget(_G, '__x') == nil")); }},
};

void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.name; }

class LuaStackBudgetEntry : public ::testing::TestWithParam<Entry>
{
protected:
    ~LuaStackBudgetEntry() override { RunLua("setmetatable(_G, nil) __f, __t, __g, __x, __entered = nil"); }
};

TEST_P(LuaStackBudgetEntry, RefusesWithOneReportOnAThreadWithLessStackThanTheMargin)
{
    const Entry& entry = GetParam();
    RunLua(std::string("__entered = false ") + entry.setUp);
    LuaErrors errors;
    RunOnThreadWithStack(shortStack, entry.enter);
    ASSERT_EQ(errors.Count(), 1u) << AllReports(errors);
    EXPECT_NE(errors.Line(0).find(outOfStack), std::string::npos) << errors.Line(0);
    if (entry.check)
        entry.check();
    EXPECT_FALSE(Eval<bool>("__entered"));
    EXPECT_EQ(lua_gettop(Lua()), 0);

    // The same entry on the main thread goes into Lua.
    entry.enter();
    EXPECT_TRUE(Eval<bool>("rawget(_G, '__entered')"));
    EXPECT_EQ(errors.Count(), 1u) << AllReports(errors);
}

INSTANTIATE_TEST_SUITE_P(Entries, LuaStackBudgetEntry, ::testing::ValuesIn(entries), CaseNameOf<Entry>);

// Whether the weak table "__weak" still holds its value, read without running a safe point.
bool WeakValueKept()
{
    lua_State* L = Lua();
    lua_getglobal(L, "__weak");
    lua_rawgeti(L, -1, 1);
    const bool kept = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return kept;
}

// Where the stack is short, the collector's full collection waits for the next safe point, and a
// finalizer that comes anyway (a collection Lua runs) runs at the next safe point, once: one of a
// table's metatable and one of a script class's instance ("__finalize").
TEST(LuaStackBudget, CollectionsAndFinalizersWithoutTheStackForThemWaitForTheNextSafePoint)
{
    RunLua("__finalized = {}\n"
           "class 'StackBudgetThing'\n"
           "function StackBudgetThing:__init() end\n"
           "function StackBudgetThing:__finalize() table.insert(__finalized, 'instance') end\n"
           "__victims = { setmetatable({}, {__gc = function() table.insert(__finalized, 'table') end}),\n"
           "              StackBudgetThing() }\n"
           "__kept = {} __weak = setmetatable({ __kept }, {__mode = 'v'})");
    // Let go of them without a safe point, where a step could collect them.
    for (const char* name : {"__victims", "__kept"})
    {
        lua_pushnil(Lua());
        lua_setglobal(Lua(), name);
    }
    LuaErrors errors;
    ScriptManager& scripts = *ScriptManager::GetInstance();
    RunOnThreadWithStack(shortStack, [&] { scripts.GetCollector().CollectFully(Lua()); });
    EXPECT_TRUE(WeakValueKept());
    RunOnThreadWithStack(shortStack, [&] { lua_gc(Lua(), LUA_GCCOLLECT, 0); });
    EXPECT_FALSE(WeakValueKept());
    EXPECT_EQ(Eval<int>("#__finalized"), 0);

    scripts.CollectRequestedGarbage();
    scripts.CollectGarbage();
    EXPECT_EQ(Eval<std::string>("(table.sort(__finalized) or table.concat(__finalized, ','))"), "instance,table");
    EXPECT_EQ(errors.Count(), 0u) << AllReports(errors);
    RunLua("__finalized, __weak, StackBudgetThing = nil");
}

} // namespace
