/*
 * Feeds small Lua chunks to the shared ScriptManager and checks what is reported and what still
 * works afterwards. While a LuaErrors object is in scope it collects the reports, message first
 * and traceback after; without one they go to the log. Errors are meant to end the failing chunk
 * or call only, leaving the Lua state usable.
 */
#include "LuaTestSupport.h"
#include "tests/support/LogCapture.h"

#include "Kavo/application/LuaCallback.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ScriptManager;

namespace
{

ScriptManager* Scripts() { return ScriptManager::GetInstance(); }

} // namespace

TEST(ScriptManager, RunStringReportsTheErrorWithTracebackAndGoesOn)
{
    LuaErrors errors;
    // This chunk fails to compile and never runs, whereas the next compiles and fails while
    // running; both get the same prefix.
    RunLua("x = 1 +");
    RunLua("error('broken')");
    ASSERT_EQ(2u, errors.Count());
    EXPECT_EQ(0u, errors.Line(0).find("Lua run-time error: [string \"x = 1 +\"]"));
    EXPECT_EQ("Lua run-time error: [string \"error('broken')\"]:1: broken", errors.Line(1));
    EXPECT_EQ("stack traceback:", errors.Report(1).at(1));
    EXPECT_EQ(3, Eval<int>("1 + 2"));
}

TEST(ScriptManager, ErrorValuesThatAreNotStringsAreReported)
{
    // Neither value has text of its own, so the report has to name its type instead.
    const struct
    {
        const char* raise;
        const char* message;
    } cases[] = {
        {"error({})", "Lua run-time error: (error object is a table value)"},
        {"error(nil)", "Lua run-time error: (error object is a nil value)"},
    };
    for (const auto& c : cases)
    {
        LuaErrors errors;
        RunLua(c.raise);
        // The same value raised inside a call from the engine meets the message handler.
        RunLua(std::string("function __test_fail() ") + c.raise + " end");
        Scripts()->CallFunction("__test_fail");
        ASSERT_EQ(2u, errors.Count()) << c.raise;
        EXPECT_EQ(c.message, errors.Line(0));
        EXPECT_EQ(c.message, errors.Line(1));
    }
}

TEST(ScriptManager, CallFunctionReportsFailuresWithTheFailingFrames)
{
    LuaErrors errors;
    RunLua("function __test_inner() error('deep') end\n"
           "function __test_outer() __test_inner() end");
    Scripts()->CallFunction("__test_outer");
    Scripts()->CallFunction("__test_missing_function");
    ASSERT_EQ(2u, errors.Count());
    EXPECT_NE(std::string::npos, errors.Line(0).find("deep"));
    // Lua unwinds the failing frames before a protected call returns, so naming them takes a
    // traceback made while the error is being handled.
    EXPECT_TRUE(errors.Mentions(0, "__test_inner"));
    EXPECT_NE(std::string::npos, errors.Line(1).find("attempt to call"));
    // A leftover error value would make the stack grow with each failed call.
    EXPECT_EQ(0, lua_gettop(Lua()));
}

TEST(ScriptManager, GlobalsOfTheWrongTypeGiveTheCallersDefault)
{
    RunLua("__g_int = 7  __g_str = 'seven'  __g_false = false  __g_table = {}");
    // A global holding false still counts as present; only nil means missing.
    EXPECT_TRUE(Scripts()->HasGlobal("__g_false"));
    EXPECT_FALSE(Scripts()->HasGlobal("__g_missing"));

    EXPECT_EQ(7, Scripts()->GetGlobalInt("__g_int", -1));
    EXPECT_EQ("seven", Scripts()->GetGlobalString("__g_str", "fallback"));
    for (const char* name : {"__g_str", "__g_table", "__g_false", "__g_missing"})
        EXPECT_EQ(-1, Scripts()->GetGlobalInt(name, -1)) << name;
    // Lua would readily convert the number 7 to a string, so getting the fallback for __g_int
    // requires a check of the actual type.
    for (const char* name : {"__g_int", "__g_table", "__g_false", "__g_missing"})
        EXPECT_EQ("fallback", Scripts()->GetGlobalString(name, "fallback")) << name;

    Scripts()->SetGlobal("__g_set", 0.5f);
    EXPECT_EQ(0.5, Eval<double>("__g_set"));
}

TEST(ScriptManager, ErrorsGoToTheLogUntilASinkIsSet)
{
    LogCapture log;
    RunLua("error('to the log')");
    // The message and the traceback arrive as separate error entries, hence at least two.
    EXPECT_GE(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("Lua run-time error: [string \"error('to the log')\"]:1: to the log"));
    EXPECT_TRUE(log.Contains("stack traceback:"));
}

TEST(ScriptManager, AFailingCallbackFiredFromAScriptIsReportedOnceAndTheScriptGoesOn)
{
    LuaErrors errors;
    // Lua is given a raw pointer to this object and the global outlives the test, so a local
    // variable would dangle.
    static boost::function<void()> callback;
    luabind::globals(Lua())["__test_callback"] = &callback;
    RunLua("__test_callback:Set(function() error('callback failed') end)");
    // The plus sign turns the lambda into a plain function pointer for luabind. That works only
    // without captures, and the static callback needs none.
    luabind::module(Lua())[luabind::def("__test_fire", +[] { Kavo::CallIfSet(callback); })];

    // The callback's error must stop at the callback: __test_after is still assigned, and then the
    // script's own error makes the second report.
    RunLua("__test_fire() __test_after = 1 error('own error')");
    ASSERT_EQ(2u, errors.Count());
    EXPECT_NE(std::string::npos, errors.Line(0).find("callback failed"));
    EXPECT_NE(std::string::npos, errors.Line(1).find("own error"));
    EXPECT_EQ(1, Eval<int>("__test_after"));
    callback.clear();
}

TEST(ScriptManager, UsedMemoryIsTheHeapInKilobytes)
{
    // The string takes 1024 kilobytes, so the bounds of 1000 and 500 leave room for unrelated
    // allocations.
    int before = Scripts()->GetUsedMemory();
    RunLua("__test_big = string.rep('x', 1024 * 1024)");
    EXPECT_GE(Scripts()->GetUsedMemory(), before + 1000);
    RunLua("__test_big = nil");
    // Assigning nil only makes the string unreachable; its memory is released by the collection.
    Scripts()->CollectGarbage();
    EXPECT_LT(Scripts()->GetUsedMemory(), before + 500);
}
