/*
 * Checks that Lua can set, clear, chain and query callbacks stored as boost::function members of a
 * C++ object, and that C++ can then call them. The fixture publishes one such object as the Lua
 * global clicker. Scripts change its members through bound properties, C++ fires them, and the Lua
 * functions append to the global string __log, which the tests compare to see both arguments and
 * call order. The last test wraps a Lua function in a std::function without that object.
 */
#include "LuaTestSupport.h"

#include "Kavo/application/KeyCode.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/application/MouseButton.h"
#include "Kavo/application/LuaFunctionAdapter.h"
#include "Kavo/application/Vector.h"

#include <gtest/gtest.h>

#include <functional>

using namespace KavoTest;

namespace
{

// An engine class with callback members, as engine classes expose them to scripts: handles on a
// line the owner cuts when it goes.
struct Clicker
{
    boost::function<void()> OnClick;
    boost::function<void(int)> OnCount;
    boost::function<void(Kavo::Vector, Kavo::Vector)> OnDrag;
    boost::function<void(Kavo::MouseButton::Type, Kavo::Vector)> OnPress;
    boost::function<void(Kavo::KeyCode::Type)> OnKey;

    const Kavo::LifelinePtr& GetLifeline() { return line.Get(); }
    // Declared last, so it is destroyed first, while the callbacks still exist.
    Kavo::LifelineAnchor line;
};

// The member pointer is a template argument, so each member gets its own getter and setter
// instantiation without captured state.
template <auto Member> void BindCallback(luabind::class_<Clicker>& type, const char* name)
{
    type.property(name, &Kavo::GetMemberHandle<Member>, &Kavo::SetMemberValue<Member>);
}

void BindClicker()
{
    // The fixture is constructed anew for each test, but the class is registered just once per
    // process.
    static bool done = false;
    if (done)
        return;
    done = true;
    luabind::class_<Clicker> type("TestClicker");
    BindCallback<&Clicker::OnClick>(type, "OnClick");
    BindCallback<&Clicker::OnCount>(type, "OnCount");
    BindCallback<&Clicker::OnDrag>(type, "OnDrag");
    BindCallback<&Clicker::OnPress>(type, "OnPress");
    BindCallback<&Clicker::OnKey>(type, "OnKey");
    luabind::module(Lua())[type];
}

struct CallbackTest : ::testing::Test
{
    CallbackTest()
    {
        BindClicker();
        luabind::globals(Lua())["clicker"] = &clicker;
        RunLua("__log = ''");
    }
    // The global holds a raw pointer, so it is reset here, before the member clicker is destroyed
    // after this body.
    ~CallbackTest() override { luabind::globals(Lua())["clicker"] = luabind::nil; }

    std::string Log() { return Eval<std::string>("__log"); }

    Clicker clicker;
};

} // namespace

TEST_F(CallbackTest, SetChangesTheEngineMemberAndPassesArguments)
{
    // Enum values arrive in Lua as numbers: Right is logged as 3 and F2 as 2. The drag entry adds
    // a.x = 1 and b.y = 4, giving 5.
    RunLua("clicker.OnClick:Set(function() __log = __log .. 'click;' end)\n"
           "clicker.OnCount:Set(function(n) __log = __log .. 'count ' .. n .. ';' end)\n"
           "clicker.OnDrag:Set(function(a, b) __log = __log .. 'drag ' .. (a.x + b.y) .. ';' end)\n"
           "clicker.OnPress:Set(function(button, at) __log = __log .. 'press ' .. button .. ' ' .. at.y .. ';' end)\n"
           "clicker.OnKey:Set(function(key) __log = __log .. 'key ' .. key .. ';' end)");
    Kavo::CallIfSet(clicker.OnClick);
    clicker.OnCount(7);
    clicker.OnDrag(Kavo::Vector(1, 2), Kavo::Vector(3, 4));
    clicker.OnPress(Kavo::MouseButton::Right, Kavo::Vector(0, 9));
    clicker.OnKey(Kavo::KeyCode::F2);
    EXPECT_EQ("click;count 7;drag 5;press 3 9;key 2;", Log());
}

TEST_F(CallbackTest, IsEmptyFollowsSetAndClear)
{
    EXPECT_TRUE(Eval<bool>("clicker.OnClick:IsEmpty()"));
    RunLua("clicker.OnClick:Set(function() end)");
    EXPECT_FALSE(Eval<bool>("clicker.OnClick:IsEmpty()"));
    EXPECT_FALSE(clicker.OnClick.empty());
    RunLua("clicker.OnClick:Clear()");
    EXPECT_TRUE(Eval<bool>("clicker.OnClick:IsEmpty()"));
    EXPECT_TRUE(clicker.OnClick.empty());
    // Calling an empty boost::function directly would throw; CallIfSet has to pass over it.
    Kavo::CallIfSet(clicker.OnClick);
}

TEST_F(CallbackTest, AddChainsInOrderAfterTheEngineCallback)
{
    // Writes to the same __log through a Lua chunk, so its place in the chain shows.
    clicker.OnClick = [] { Kavo::ScriptManager::GetInstance()->RunString("__log = __log .. 'engine;'"); };
    RunLua("clicker.OnClick:Add(function() __log = __log .. 'f;' end)\n"
           "clicker.OnClick:Add(function() __log = __log .. 'g;' end)");
    clicker.OnClick();
    EXPECT_EQ("engine;f;g;", Log());

    // With no earlier callback, Add must leave one that runs alone.
    clicker.OnClick.clear();
    RunLua("__log = '' clicker.OnClick:Add(function() __log = __log .. 'only;' end)");
    clicker.OnClick();
    EXPECT_EQ("only;", Log());
}

TEST_F(CallbackTest, AFailingCallbackIsReportedWithItsFramesAndTheEngineGoesOn)
{
    LuaErrors errors;
    RunLua("local function explode() error('callback broke') end\n"
           "clicker.OnClick:Set(function() explode() end)\n"
           "clicker.OnClick:Add(function() __log = __log .. 'after;' end)");
    clicker.OnClick();
    // Stops the test here if nothing was reported, since the checks below read report 0.
    ASSERT_EQ(1u, errors.Count());
    EXPECT_NE(std::string::npos, errors.Line().find("callback broke"));
    EXPECT_TRUE(errors.Mentions(0, "in function 'explode'")) << errors.Report(0).at(2);
    EXPECT_EQ("after;", Log());
    // The failed call must leave no values on the Lua stack.
    EXPECT_EQ(0, lua_gettop(Lua()));
}

TEST(LuaFunctionAdapter, CallsTheLuaFunctionAndFallsBackOnFailure)
{
    LuaErrors errors;
    // The char arrives as a number: 10 gives 20, while '#' is 35 in ASCII and raises the error, so
    // the adapter returns 0.
    RunLua("function __cost(c) if c == 35 then error('no way') end return c * 2 end");
    std::function<int(char)> cost =
        Kavo::Components::luabind_function_adapter<int>(luabind::globals(Lua())["__cost"]);
    std::function<int(char)> copy = cost;
    EXPECT_EQ(20, cost(10));
    EXPECT_EQ(4, copy(2));
    EXPECT_EQ(0, cost('#'));
    EXPECT_EQ(1u, errors.Count());
}
