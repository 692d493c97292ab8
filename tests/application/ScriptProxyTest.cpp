/*
 * Runs ScriptProxy, the C++ handle on a Lua table, against a live Lua state. Scripts create the
 * tables as globals, Global() passes them to a proxy, and the proxy reads fields or calls methods.
 * The results are then read back with Eval, while a LuaErrors object created before the risky
 * calls collects what was reported. Destruction matters as much as access: a proxy calls the
 * table's Deinit when it goes away, whether C++ or the Lua collector releases it.
 */
#include "LuaTestSupport.h"

#include "Kavo/application/ScriptProxy.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KavoTest;
using Kavo::ScriptManager;
using Kavo::ScriptProxy;

namespace
{

luabind::object Global(const char* name) { return luabind::globals(Lua())[name]; }

} // namespace

TEST(ScriptProxy, DestructionCallsDeinitOnceAndAsksForACollection)
{
    RunLua("__deinits = 0\n"
           "__with = { Deinit = function(self) __deinits = __deinits + 1 end }\n"
           "__without = {}\n"
           "setmetatable(__without, { __gc = true })");
    auto with = std::make_unique<ScriptProxy>(Global("__with"));
    auto without = std::make_unique<ScriptProxy>(Global("__without"));
    LuaErrors errors;
    with.reset();
    without.reset();
    EXPECT_EQ(1, Eval<int>("__deinits"));
    // A table without Deinit is skipped silently when its proxy goes, unlike CallMethod on a
    // missing name, which reports an error.
    EXPECT_EQ(0u, errors.Count());

    // The collection runs at the next safe point: the end of a top-level run.
    RunLua("__weak = setmetatable({}, { __mode = 'v' }) __weak[1] = {} ");
    // The inner table is held only by the weak slot __weak[1], so a completed collection turns
    // that slot into nil. The request alone does not collect; the empty run after it supplies the
    // safe point.
    ScriptManager::GetInstance()->RequestGarbageCollection();
    RunLua("");
    EXPECT_TRUE(Eval<bool>("__weak[1] == nil"));
}

TEST(ScriptProxy, FieldsAreReadByName)
{
    RunLua("__table = { number = 2.5, text = 'hi', flag = false,\n"
           "            method = function() end, callable = setmetatable({}, { __call = function() end }) }");
    ScriptProxy proxy(Global("__table"));
    EXPECT_TRUE(proxy.Has("flag"));
    EXPECT_FALSE(proxy.Has("missing"));
    EXPECT_TRUE(proxy.HasFunction("method"));
    // HasFunction asks for a real function value, so a table that is callable through __call does
    // not count.
    EXPECT_FALSE(proxy.HasFunction("callable"));
    EXPECT_FALSE(proxy.HasFunction("missing"));
    EXPECT_EQ(2.5f, proxy.GetNumber("number"));
    EXPECT_EQ("hi", proxy.GetString("text"));
    EXPECT_FALSE(proxy.GetBool("flag"));
    // 'hi' cannot be converted to a number, and C++ callers see that as an exception rather than a
    // default value.
    EXPECT_THROW(proxy.GetNumber("text"), luabind::cast_failed);
}

TEST(ScriptProxy, TheLuaClassReadsFieldsAndRaisesErrorsForWrongTypes)
{
    LuaErrors errors;
    RunLua("local p = ScriptProxy({ n = 3, s = 'x', b = true })\n"
           "__proxy_ok = p:Has('n') and p:GetNumber('n') == 3 and p:GetString('s') == 'x' and p:GetBool('b')\n"
           "  and p:Get('s') == 'x' and not p:Has('z')");
    EXPECT_TRUE(Eval<bool>("__proxy_ok"));
    EXPECT_EQ(0u, errors.Count());
    // The same wrong-type read that throws in C++ turns into one reported Lua error when a script
    // makes it.
    RunLua("ScriptProxy({ s = 'x' }):GetNumber('s')");
    EXPECT_EQ(1u, errors.Count());
}

TEST(ScriptProxy, AFailingMethodIsReportedAndTheCallerGetsItsFallback)
{
    LuaErrors errors;
    RunLua("__handlers = { calls = 0 }\n"
           "function __handlers:OnUpdate(dt) self.calls = self.calls + 1 self.dt = dt end\n"
           "function __handlers:Cost(a, b) return a * b end\n"
           "function __handlers:Broken() error('broken handler') end\n"
           "function __handlers:NotANumber() return {} end\n"
           "function __handlers:Deinit() error('broken deinit') end");
    {
        // The inner block destroys the proxy before the errors are counted, so the failing Deinit
        // is among them.
        ScriptProxy proxy(Global("__handlers"));
        proxy.CallMethod("OnUpdate", 0.25f);
        // 3 * 4 gives 12, which shows that the arguments arrive in order and that the fallback -1
        // is used only on failure.
        EXPECT_EQ(12, proxy.CallMethodOr(-1, "Cost", 3, 4));
        EXPECT_EQ(-1, proxy.CallMethodOr(-1, "Broken"));
        EXPECT_EQ(-1, proxy.CallMethodOr(-1, "NotANumber"));
        proxy.CallMethod("Missing");
    }
    EXPECT_EQ(1, Eval<int>("__handlers.calls"));
    EXPECT_EQ(0.25, Eval<double>("__handlers.dt"));
    // The four reports come in call order: Broken, NotANumber, Missing and, from the destructor,
    // Deinit.
    ASSERT_EQ(4u, errors.Count());
    EXPECT_NE(std::string::npos, errors.Line(0).find("broken handler"));
    EXPECT_EQ("Lua run-time error: function 'NotANumber' returned a table value where a number is expected",
              errors.Line(1));
    EXPECT_NE(std::string::npos, errors.Line(2).find("attempt to call"));
    EXPECT_NE(std::string::npos, errors.Line(3).find("broken deinit"));
    // Failed calls must leave the Lua stack as they found it, or leftovers would pile up with each
    // error.
    EXPECT_EQ(0, lua_gettop(Lua()));
}

TEST(ScriptProxy, ProxiesReleasedByTheCollectorDoNotCollectInsideFinalizers)
{
    LuaErrors errors;
    // 600 proxies that die together: a full collection inside each finalizer would run the
    // pending finalizers again, 600 deep.
    RunLua("__finalized = 0\n"
           "for i = 1, 600 do\n"
           "  ScriptProxy({ Deinit = function() __finalized = __finalized + 1 end })\n"
           "end\n"
           "collectgarbage()");
    EXPECT_EQ(600, Eval<int>("__finalized"));
    EXPECT_EQ(0u, errors.Count());
}
