// Script code runs only where the engine expects it: Lua's collector never steps inside engine
// code (so no finalizer runs while a binder builds a table or an engine walk holds pointers), a
// finalizer's error is always reported once as a finalizer's, every kind of Lua error of a hook is
// reported once, and the debug library's routes to engine values end in a Lua error, not a crash.

#include "tests/object/ObjectTestSupport.h"

#include "Kavo/application/LuaCall.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <lua.hpp>

using namespace KavoTest;
using Kavo::ScriptManager;

namespace
{

ScriptManager* Scripts() { return ScriptManager::GetInstance(); }

bool CollectorRunsByItself() { return lua_gc(ObjectLua(), LUA_GCISRUNNING, 0) != 0; }

class LuaSafePointTest : public ::testing::Test
{
protected:
    LuaSafePointTest()
    {
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        globals.Set("sceneRoot", game.GetRootObject());
    }
    ~LuaSafePointTest() override
    {
        Scripts()->GetCollector().SetPacingForTests(Kavo::LuaCollector::StepKilobytes,
                                                    Kavo::LuaCollector::HookInstructions);
        Scripts()->SetHeapLimit(0);
        RunObjectLua("collectgarbage('restart')");
        Scripts()->CollectGarbage();
        Kavo::SetObjectFactory(nullptr);
    }

    // The reports that name the text, after the next safe point.
    std::size_t ReportsNaming(const std::string& text)
    {
        Scripts()->CollectRequestedGarbage();
        std::size_t count = 0;
        for (const std::string& line : reports.lines)
            count += line.find(text) != std::string::npos;
        return count;
    }

    std::string Joined() const
    {
        std::string joined;
        for (const std::string& line : reports.lines)
            joined += line + "\n";
        return joined;
    }

    Kavo::ObjectFactory factory;
    TestGame game;
    ScriptReports reports;
    ScopedLuaGlobals globals;
};

// Finalizers that escape the guard (a __gc replaced after setmetatable, one put into the io
// library's file metatable) are pending while the engine builds tables for scripts at every step
// the collector can take: none runs inside the engine, each error is reported as a finalizer's.
TEST_F(LuaSafePointTest, EscapedFinalizersNeverRunInsideEngineAllocations)
{
    Scripts()->GetCollector().SetPacingForTests(0, 1);
    globals.Run(R"(
        parent = CreateObject()
        for i = 1, 20 do CreateObject():AttachTo(parent) end
        function Garbage(n)
            for i = 1, n do
                local mt = { __gc = function() end }
                setmetatable({}, mt)
                mt.__gc = function() error('late finalizer', 0) end
            end
        end
        local fileMeta = getmetatable(io.stdout)
        fileMeta.__gc = function() error('file finalizer', 0) end
        for round = 1, 200 do
            Garbage(5)
            io.tmpfile()
            local children = parent:GetChildren()
            assert(#children == 20)
        end
        fileMeta.__gc = nil
    )",
                {"parent", "Garbage"});
    EXPECT_FALSE(CollectorRunsByItself());
    RunObjectLua("collectgarbage()");
    EXPECT_EQ(0, Kavo::LuaCallDetail::CallNesting::Depth());
    EXPECT_EQ(2u, ReportsNaming("a finalizer (__gc) failed")) << Joined();
    EXPECT_EQ(1u, ReportsNaming("late finalizer")) << Joined();
    EXPECT_EQ(1u, ReportsNaming("file finalizer")) << Joined();
    EXPECT_EQ(2u, reports.lines.size()) << Joined();
}

// A script's collectgarbage keeps its meaning, and the automatic collector stays stopped whatever
// a script asks; a script allocating in a long loop still collects.
TEST_F(LuaSafePointTest, ScriptsCollectGarbageAsLuaDefinesItAndLongLoopsStillCollect)
{
    RunObjectLua("collectgarbage('stop') __running = collectgarbage('isrunning')");
    EXPECT_FALSE(Eval<bool>("__running"));
    RunObjectLua("collectgarbage('restart') __running = collectgarbage('isrunning')");
    EXPECT_TRUE(Eval<bool>("__running"));
    EXPECT_FALSE(CollectorRunsByItself());
    RunObjectLua("__kilobytes, __bytes = collectgarbage('count')");
    EXPECT_GT(Eval<double>("__kilobytes"), 0.0);
    EXPECT_TRUE(Eval<bool>("type(collectgarbage('step', 1000)) == 'boolean'"));
    EXPECT_TRUE(Eval<bool>("collectgarbage('setpause', collectgarbage('setpause', 150)) == 150"));

    Scripts()->CollectGarbage();
    const int before = Scripts()->GetUsedMemory();
    RunObjectLua("for i = 1, 200000 do local garbage = { i, tostring(i) } end");
    // Without collection the loop leaves some 30 MB behind.
    EXPECT_LT(Scripts()->GetUsedMemory() - before, 8 * 1024);
    // A script that removes every hook gets the collector's back at the next safe point.
    RunObjectLua("debug.sethook()");
    RunObjectLua("for i = 1, 200000 do local garbage = { i, tostring(i) } end");
    EXPECT_LT(Scripts()->GetUsedMemory() - before, 8 * 1024);
    RunObjectLua("__running = nil __kilobytes = nil __bytes = nil");
}

// A finalizer that fails while hooks run inside engine calls a script made, many times over: the
// engine's call nesting stays right and the next hook runs.
TEST_F(LuaSafePointTest, FinalizerErrorsInsideEngineCallsLeaveTheNestingRight)
{
    Scripts()->GetCollector().SetPacingForTests(0, 1);
    globals.Run(R"(
        heard = 0
        mover = CreateObject()
        mover:SetOnDetach(function()
            heard = heard + 1
            setmetatable({}, { __gc = function() error('detach finalizer', 0) end })
        end)
        for i = 1, 20000 do
            mover:AttachTo(sceneRoot)
            mover:Detach()
        end
    )",
                {"heard", "mover"});
    EXPECT_EQ(0, Kavo::LuaCallDetail::CallNesting::Depth());
    EXPECT_EQ(20000, Eval<int>("heard"));
    RunObjectLua("mover:AttachTo(sceneRoot) mover:Detach()");
    EXPECT_EQ(20001, Eval<int>("heard"));
    EXPECT_GE(ReportsNaming("a finalizer (__gc) failed"), 1u);
    EXPECT_EQ(0u, ReportsNaming("nested more than"));
}

// Every kind of Lua error a hook raises gives exactly one report, and the next hook runs.
TEST_F(LuaSafePointTest, EveryKindOfErrorOfAHookIsReportedOnce)
{
    const struct
    {
        const char* kind;
        const char* body;
        const char* reported;
        bool limitHeap;
    } cases[] = {
        {"a string", "error('plain failure')", "plain failure", false},
        {"a table", "error({})", "table value", false},
        {"a stack overflow", "local function f() return 1 + f() end f()", "stack overflow", false},
        {"a memory error from a string", "local s = string.rep('x', 64 * 2^20)", "not enough memory", true},
        {"a memory error from a table", "local t = {} for i = 1, 2^30 do t[i] = i end", "not enough memory", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        reports.lines.clear();
        globals.Run(std::string("heard = 0 failing = CreateObject() failing:SetOnDetach(function() heard = heard + 1 ") +
                        c.body + " end) failing:AttachTo(sceneRoot)",
                    {"heard", "failing"});
        if (c.limitHeap)
            Scripts()->SetHeapLimit(std::size_t(Scripts()->GetUsedMemory()) * 1024 + 16 * 1024 * 1024);
        RunObjectLua("failing:Detach()");
        Scripts()->SetHeapLimit(0);
        EXPECT_EQ(1u, ReportsNaming(c.reported)) << Joined();
        EXPECT_EQ(1u, reports.lines.size()) << Joined();
        RunObjectLua("failing:SetOnDetach(function() heard = heard + 1 end) failing:AttachTo(sceneRoot) failing:Detach()");
        EXPECT_EQ(2, Eval<int>("heard"));
        RunObjectLua("failing = nil");
        Scripts()->CollectGarbage();
    }
}

// Lua does not call the message handler for an error in the handler itself: the caller reports it.
TEST_F(LuaSafePointTest, AnErrorTheMessageHandlerNeverSawIsReportedByTheCaller)
{
    lua_State* L = ObjectLua();
    const int result = Kavo::ProtectedLuaCall("a simulated call", 7, [&]() -> int {
        lua_pushstring(L, "error in error handling");
        throw luabind::error(L);
    });
    EXPECT_EQ(7, result);
    ASSERT_EQ(1u, reports.lines.size());
    EXPECT_NE(std::string::npos, reports.lines[0].find("error in error handling (in a simulated call)"))
        << reports.lines[0];
}

// The routes of the debug library (and the plain metatable functions) to an engine value's
// metatable, user value, raw finalizer and upvalues: a Lua error or nothing, never a crash.
TEST_F(LuaSafePointTest, DebugRoutesToEngineValuesEndInALuaErrorOrNothing)
{
    const char* const routes[] = {
        "debug.getmetatable(CreateObject()).__gc({})",
        "debug.getmetatable(Vector).__gc({})",
        "debug.setmetatable(CreateObject(), {})",
        "debug.getuservalue(CreateObject()).x = 1",
        "debug.setuservalue(CreateObject(), {})",
        "debug.getregistry()[1] = nil",
        "debug.getupvalue(CreateObject, 1)",
        "debug.setupvalue(CreateObject, 1, {})",
        "local mt = getmetatable(CreateObject()) if mt then mt.__gc({}) mt.__gc(Vector) end",
        "local mt = getmetatable(Vector) if mt then mt.__gc({}) mt.__gc(CreateObject()) end",
        "local mt = getmetatable(CreateObject()) if mt then mt.__gc(CreateObject()) end",
        "local o = CreateObject() local mt = getmetatable(o) if mt then mt.__gc(o) end o:AttachTo(sceneRoot)",
        "local v = Vector(1, 2) local mt = getmetatable(v) if mt then mt.__gc(v) end __x = v.x + v:Length()",
        "local o = CreateObject() local mt = getmetatable(o) if mt then mt.__finalize = nil mt.__gc(o) end o:Detach()",
    };
    for (const char* route : routes)
    {
        SCOPED_TRACE(route);
        RunObjectLua(std::string("__ok = pcall(function() ") + route + " end)");
        Scripts()->CollectGarbage();
        RunObjectLua("local o = CreateObject() o:AttachTo(sceneRoot) o:Detach() __alive = Vector(1, 2).x == 1");
        EXPECT_TRUE(Eval<bool>("__alive"));
    }
    RunObjectLua("__ok = nil __alive = nil");
    // What the library still does for scripts.
    EXPECT_TRUE(Eval<bool>("debug.getmetatable('').__index == string"));
    EXPECT_TRUE(Eval<bool>("type(debug.traceback()) == 'string'"));
    EXPECT_TRUE(Eval<bool>("select(2, debug.getupvalue((function() local up = 5 return function() return up end end)(), 1)) == 5"));
}

} // namespace
