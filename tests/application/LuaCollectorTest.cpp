// The engine's collection of objects that only scripts hold: one collection costs time in
// proportion to the objects whatever shape scripts give them, failing finalizers neither stop it
// nor end unrelated scripts and are reported once with a count, and frames ask for collections
// only when one can free something, paced by the heap and the time they take.

#include "tests/object/ObjectTestSupport.h"

#include "Kavo/application/CollectionPacing.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/ObjectLuaKeeper.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include <lua.hpp>

#include <algorithm>
#include <chrono>

using namespace KavoTest;
using Kavo::ScriptManager;

namespace
{

ScriptManager* Scripts() { return ScriptManager::GetInstance(); }

// Shapes of script-only objects. Each object's script instance hears its end ("heard" counts the
// ends by name) and its detach hook names the object itself.
const char* const Shapes = R"(
    heard = {}
    local function Make(name)
        local object = CreateObject()
        local instance = { name = name }
        function instance:OnDestroy() heard[self.name] = (heard[self.name] or 0) + 1 end
        object:AddComponent('Kavo::Components::Script', 'Script'):SetHandler(instance)
        object:SetOnDetach(function() return object end)
        return object, instance
    end
    -- Each object's instance names the next one (an object pool); the first is returned.
    function MakeChain(count)
        local first, previous
        for i = 1, count do
            local object, instance = Make('chain ' .. i)
            if previous then previous.next = object else first = object end
            previous = instance
        end
        return first
    end
    -- Objects named from one table.
    function MakeTable(count)
        local all = {}
        for i = 1, count do all[i] = Make('table ' .. i) end
        return all
    end
    -- Roots of ten objects each: a child below the root and eight below that child, each naming
    -- its root.
    function MakeTrees(count)
        local roots = {}
        for i = 1, math.floor(count / 10) do
            local root = Make('root ' .. i)
            local middle, instance = Make('middle ' .. i)
            instance.root = root
            middle:AttachTo(root)
            for j = 1, 8 do
                local leaf, leafInstance = Make('leaf ' .. i .. '.' .. j)
                leafInstance.root = root
                leaf:AttachTo(middle)
            end
            roots[i] = root
        end
        return roots
    end
    function CountHeard()
        local objects, ends = 0, 0
        for _, times in pairs(heard) do objects, ends = objects + 1, ends + times end
        return objects, ends
    end
    -- count garbage tables whose finalizers fail with that message.
    function FailingFinalizers(count, message)
        for i = 1, count do setmetatable({}, { __gc = function() error(message, 0) end }) end
    end
)";

class LuaCollectorTest : public ::testing::Test
{
protected:
    LuaCollectorTest()
    {
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        globals.Set("sceneRoot", game.GetRootObject());
        globals.Run(Shapes, {"heard", "MakeChain", "MakeTable", "MakeTrees", "CountHeard", "FailingFinalizers",
                             "kept", "shape", "pool"});
    }
    ~LuaCollectorTest() override
    {
        RunObjectLua("collectgarbage('restart')");
        Kavo::SetObjectFactory(nullptr);
    }

    // How many objects heard their end, and whether each heard it once.
    static int CountEnds()
    {
        RunObjectLua("__objects, __ends = CountHeard()");
        const int objects = Eval<int>("__objects");
        EXPECT_EQ(objects, Eval<int>("__ends")) << "an object heard its end more than once";
        return objects;
    }

    // The steps of one engine collection's lending collection, before and after Lua's atomic pass
    // (a weak-valued sentinel loses its value in it): its full collections step the collector one
    // basic step at a time, each a bounded amount of marking or sweeping.
    struct Steps
    {
        int beforeAtomicPass = 0;
        int afterIt = 0;
    };
    static Steps StepTheLendingCollection()
    {
        lua_State* L = ObjectLua();
        Steps steps;
        Kavo::ObjectLuaKeeper::CollectCycles(L, [L, &steps] {
            lua_newtable(L);
            lua_newtable(L);
            lua_pushstring(L, "v");
            lua_setfield(L, -2, "__mode");
            lua_setmetatable(L, -2);
            lua_newtable(L);
            lua_rawseti(L, -2, 1);
            const int sentinel = luaL_ref(L, LUA_REGISTRYINDEX);
            steps = Steps();
            bool passed = false, cycleEnded = false, stepped = true;
            while (stepped && !cycleEnded)
            {
                lua_pushcfunction(L, [](lua_State* S) {
                    lua_pushboolean(S, lua_gc(S, LUA_GCSTEP, 0));
                    return 1;
                });
                stepped = lua_pcall(L, 0, 1, 0) == LUA_OK;
                cycleEnded = lua_toboolean(L, -1);
                lua_rawgeti(L, LUA_REGISTRYINDEX, sentinel);
                lua_rawgeti(L, -1, 1);
                ++(passed ? steps.afterIt : steps.beforeAtomicPass);
                passed = passed || lua_isnil(L, -1);
                lua_pop(L, 3);
            }
            luaL_unref(L, LUA_REGISTRYINDEX, sentinel);
            return stepped;
        });
        return steps;
    }

    Kavo::ObjectFactory factory;
    TestGame game;
    ScriptReports reports;
    ScopedLuaGlobals globals;
};

TEST_F(LuaCollectorTest, EveryShapeOfScriptOnlyObjectsGoesAtOneCollectionEachHearingItsEndOnce)
{
    for (const char* make : {"MakeChain", "MakeTable", "MakeTrees"})
    {
        SCOPED_TRACE(make);
        RunObjectLua("collectgarbage('stop') heard = {} shape = " + std::string(make) + "(200)");
        Scripts()->CollectGarbage();
        EXPECT_EQ(0, CountEnds()) << "a shape that a variable names stays";
        // Six failing finalizers in every collection, and more left pending by incremental steps.
        RunObjectLua("shape = nil FailingFinalizers(6, 'shape finalizer failed') collectgarbage('restart')\n"
                     "for i = 1, 50 do FailingFinalizers(4, 'shape finalizer failed') collectgarbage('step', 0) end");
        Scripts()->CollectGarbage();
        EXPECT_EQ(200, CountEnds());
        Scripts()->CollectGarbage();
        EXPECT_EQ(200, CountEnds());
    }
    // Rows for the message only when its count has grown tenfold: 600 failures, three rows at most.
    std::size_t rows = 0;
    for (const std::string& line : reports.lines)
    {
        EXPECT_NE(std::string::npos, line.find("shape finalizer failed")) << line;
        ++rows;
    }
    EXPECT_GE(rows, 1u);
    EXPECT_LE(rows, 3u);
}

// A chain whose every link is reachable only through the one before it costs a collection in
// proportion to its length. Lua's collector marks what is strongly reachable in incremental steps
// of bounded work; only its atomic pass can cost more than the heap it marks: it passes over the
// weak-keyed tables again for as long as one lets something through (a handle that reached its
// token through such a table left every link to that pass, one pass over the table each:
// quadratic). So the steps before that pass grow with the chain, as the steps that sweep it do.
// The time a collection takes is measured by bench_script_collection.
TEST_F(LuaCollectorTest, ACollectionOfAChainGrowsInProportionToItsLength)
{
    const int lengths[] = {1000, 8000};
    Steps steps[2];
    for (int size = 0; size < 2; ++size)
    {
        RunObjectLua("heard = {} shape = MakeChain(" + std::to_string(lengths[size]) + ")");
        Scripts()->CollectGarbage();
        steps[size] = StepTheLendingCollection();
        EXPECT_EQ(0, CountEnds()) << "a kept chain lost links";
        RunObjectLua("shape = nil");
        Scripts()->CollectGarbage();
        EXPECT_EQ(lengths[size], CountEnds());
    }
    const int marking = steps[1].beforeAtomicPass - steps[0].beforeAtomicPass;
    const int sweeping = steps[1].afterIt - steps[0].afterIt;
    EXPECT_GT(sweeping, 0);
    EXPECT_GE(marking, sweeping) << "7000 more links: " << marking << " more steps before the atomic pass, " << sweeping
                                 << " after it";
    EXPECT_EQ("", reports.Take());
}

TEST_F(LuaCollectorTest, AFailingFinalizerIsReportedOnceForEachMessageWithItsCount)
{
    RunObjectLua("collectgarbage('stop') FailingFinalizers(10, 'first') FailingFinalizers(3, 'second')");
    Scripts()->CollectGarbage();
    std::sort(reports.lines.begin(), reports.lines.end());
    EXPECT_EQ((std::vector<std::string>{"Lua run-time error: a finalizer (__gc) failed 10 times: first",
                                        "Lua run-time error: a finalizer (__gc) failed 3 times: second"}),
              reports.lines);
    reports.lines.clear();
    // Again only once its count has grown tenfold.
    RunObjectLua("FailingFinalizers(89, 'first')");
    Scripts()->CollectGarbage();
    EXPECT_EQ("", reports.Take());
    RunObjectLua("FailingFinalizers(1, 'first')");
    Scripts()->CollectGarbage();
    EXPECT_EQ("Lua run-time error: a finalizer (__gc) failed 100 times: first\n", reports.Take());
}

// Lua 5.2 passes a finalizer's error on to whatever ran the collector: an incremental step
// inside any allocation of an unrelated script.
TEST_F(LuaCollectorTest, AFinalizerThatFailsInAnIncrementalStepDoesNotEndTheAllocatingScript)
{
    const struct
    {
        const char* finalizer;
        const char* make;
    } cases[] = {
        {"a table's __gc", "setmetatable({}, { __gc = function() error('table finalizer failed') end })"},
        {"a table's __gc given by debug.setmetatable",
         "debug.setmetatable({}, { __gc = function() error('debug finalizer failed') end })"},
        {"an object handle's __finalize",
         "local o = CreateObject() o.__finalize = function() error('handle finalizer failed') end"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.finalizer);
        RunObjectLua(std::string("collectgarbage('restart') __reached = 0\n"
                                 "for i = 1, 3000 do ") +
                     c.make + " local filler = {} __reached = i end");
        EXPECT_EQ(3000, Eval<int>("__reached"));
        Scripts()->CollectGarbage();
        ASSERT_FALSE(reports.lines.empty());
        EXPECT_NE(std::string::npos, reports.lines[0].find("finalizer failed")) << reports.lines[0];
        // Reported at three safe points at most: again only after a tenfold count.
        EXPECT_LE(reports.lines.size(), 3u) << reports.Take();
        reports.lines.clear();
    }
    RunObjectLua("__reached = nil");
}

// A __gc put into a metatable after it was given is not seen by setmetatable; the engine guards it
// before its own collections.
TEST_F(LuaCollectorTest, AFinalizerPutIntoAMetatableLaterIsGuardedAtTheEngineCollection)
{
    RunObjectLua("collectgarbage('stop') local mt = { __gc = function() end } setmetatable({}, mt)\n"
                 "mt.__gc = function() error('late finalizer failed', 0) end");
    RunObjectLua("shape = MakeChain(3) shape = nil");
    Scripts()->CollectGarbage();
    EXPECT_EQ("Lua run-time error: a finalizer (__gc) failed once: late finalizer failed\n", reports.Take());
    EXPECT_EQ(3, CountEnds());
}

TEST_F(LuaCollectorTest, AnObjectGivenACallbackAndAParentInTheSameRunAsksForNoCollection)
{
    const int before = Scripts()->GetCollectionCount();
    RunObjectLua("local fx = CreateObject() fx:SetOnDetach(function() return fx end) fx:AttachTo(sceneRoot)");
    Scripts()->CollectRequestedGarbage();
    EXPECT_EQ(before, Scripts()->GetCollectionCount());
    // One left without a parent may be a tree that only scripts hold.
    RunObjectLua("kept = CreateObject() kept:SetOnDetach(function() return kept end)");
    EXPECT_EQ(before + 1, Scripts()->GetCollectionCount());
    RunObjectLua("kept = nil");
}

// A frame runs a collection that was asked for only when the pacing allows: right after one it
// waits, and once the heap has doubled it runs.
TEST_F(LuaCollectorTest, AFrameRunsARequestedCollectionOnlyWhenThePacingAllows)
{
    // A big heap: a collection takes a while, and a few script objects do not double it.
    RunObjectLua("kept = {} for i = 1, 200000 do kept[i] = {} end");
    // Sixteen times what a collection took may pass before the request on a loaded machine that
    // holds this thread back; not each time.
    int before = 0;
    bool waited = false;
    for (int attempt = 0; attempt < 5 && !waited; ++attempt)
    {
        Scripts()->CollectGarbage();
        // Let go of outside a run, whose end would collect.
        RunObjectLua("heard = {} shape = MakeTrees(20)");
        luabind::globals(ObjectLua())["shape"] = luabind::nil;
        before = Scripts()->GetCollectionCount();
        Scripts()->RequestGarbageCollection();
        Scripts()->CollectRequestedGarbage();
        waited = before == Scripts()->GetCollectionCount();
    }
    EXPECT_TRUE(waited) << "a requested collection ran right after another, five times";
    // Doubled outside a run: an array of twice the heap (a slot takes 16 bytes, the heap is counted
    // in kilobytes).
    lua_State* L = ObjectLua();
    lua_createtable(L, Scripts()->GetUsedMemory() * 128, 0);
    lua_setglobal(L, "pool");
    Scripts()->CollectRequestedGarbage();
    EXPECT_EQ(before + 1, Scripts()->GetCollectionCount());
    EXPECT_EQ(20, CountEnds());
    RunObjectLua("kept, pool = nil, nil");
}

// The pacing at given times: a collection may run once the heap has grown to twice what the last
// one left, or once sixteen times what the last one took has passed since it ended.
TEST(CollectionPacing, AllowsACollectionOnceTheHeapDoubledOrSixteenTimesItsCostPassed)
{
    using std::chrono::milliseconds;
    const Kavo::CollectionPacing::Clock::time_point ended{std::chrono::hours(1)};
    Kavo::CollectionPacing pacing;
    pacing.Collected(1000, ended - milliseconds(10), ended);
    const struct
    {
        int heapKilobytes;
        milliseconds since;
        bool allowed;
    } cases[] = {
        {1000, milliseconds(0), false}, {1999, milliseconds(159), false}, {2000, milliseconds(0), true},
        {1000, milliseconds(160), true}, {10, milliseconds(160), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.allowed, pacing.Allows(c.heapKilobytes, ended + c.since))
            << c.heapKilobytes << " kB, " << c.since.count() << " ms after";
}

} // namespace

namespace
{

// A handle finalized deep in Lua's C stack (a collection run at the bottom of nested protected
// calls) fails for want of room whatever its "__finalize" does; its object is still released, at
// the next safe point. (One level deeper Lua cannot call a finalizer at all: LUAI_MAXCCALLS. A
// script's collectgarbage collects under a protected call of its own, which takes one level.)
TEST_F(LuaCollectorTest, AHandleFinalizedAtTheEndOfLuasCStackStillReleasesItsObject)
{
    const int count = 196;
    std::vector<boost::weak_ptr<Kavo::Object>> objects;
    RunObjectLua("pool = {}");
    for (int i = 1; i <= count; ++i)
    {
        Kavo::ObjectPtr object = Kavo::CreateEmptyObject();
        objects.push_back(object);
        luabind::globals(ObjectLua())["pool"][i] = object;
    }
    RunObjectLua("local function deep(n) if n == 0 then collectgarbage() else pcall(deep, n - 1) end end\n"
                 "for depth = 1, #pool do pool[depth] = nil deep(depth) end pool = nil");
    Scripts()->CollectGarbage();
    Scripts()->CollectRequestedGarbage();
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(objects[i].expired()) << "the object finalized at depth " << i + 1;
}

} // namespace
