/*
 * Checks that a virtual call made from C++ reaches the method a Lua subclass overrides, and that a
 * failing override ends in one report and a fallback value. BindGreeter registers the engine class
 * and three Lua subclasses in the shared Lua state, so each test calls it first. Take then builds
 * an instance from a Lua expression and hands it over as a shared_ptr, on which the tests call
 * Greet.
 */
#include "LuaTestSupport.h"

#include "Kavo/application/LuaCall.h"

#include <boost/shared_ptr.hpp>

#include <gtest/gtest.h>

using namespace KavoTest;

namespace
{

// An engine class that scripts subclass.
class Greeter
{
public:
    virtual ~Greeter() = default;
    virtual std::string Greet(int times) const { return "engine " + std::to_string(times); }
};

// Dispatches Greet to a Lua override through the call helper.
struct GreeterWrapper : Greeter, luabind::wrap_base
{
    std::string Greet(int times) const override
    {
        return Kavo::ProtectedLuaCall("Greet", std::string("fallback"),
                                      [&] { return call<std::string>("Greet", times); });
    }

    // The qualified call bypasses virtual dispatch; a virtual call would come back to the
    // wrapper's Greet and look the method up in Lua again.
    static std::string DefaultGreet(const Greeter* self, int times) { return self->Greeter::Greet(times); }
};

void BindGreeter()
{
    // The registration outlives a single test, so a second call must not repeat it.
    static bool done = false;
    if (done)
        return;
    done = true;
    using namespace luabind;
    // Bound without a holder: a Lua subclass lives as long as C++ or Lua holds it.
    module(Lua())[
        class_<Greeter, GreeterWrapper>("TestGreeter")
            .def(constructor<>())
            .def("Greet", &Greeter::Greet, &GreeterWrapper::DefaultGreet)
    ];
    RunLua("class 'LoudGreeter' (TestGreeter)\n"
           "function LoudGreeter:__init(word) TestGreeter.__init(self) self.word = word end\n"
           "function LoudGreeter:Greet(times) return string.rep(self.word, times) end\n"
           "class 'BrokenGreeter' (TestGreeter)\n"
           "function BrokenGreeter:__init() TestGreeter.__init(self) end\n"
           "function BrokenGreeter:Greet(times) error('cannot greet') end\n"
           "class 'PoliteGreeter' (TestGreeter)\n"
           "function PoliteGreeter:__init() TestGreeter.__init(self) end");
}

boost::shared_ptr<Greeter> Take(const char* expression)
{
    RunLua(std::string("__greeter = ") + expression);
    auto greeter = luabind::object_cast<boost::shared_ptr<Greeter>>(luabind::globals(Lua())["__greeter"]);
    // With the global cleared and a full collection run, the returned pointer alone has to keep
    // the Lua object and its override alive.
    RunLua("__greeter = nil collectgarbage()");
    return greeter;
}

} // namespace

TEST(LuaDerivedClass, TheEngineCallsTheLuaOverrideAndKeepsTheObjectAlive)
{
    BindGreeter();
    LuaErrors errors;
    boost::shared_ptr<Greeter> loud = Take("LoudGreeter('ha')");
    boost::shared_ptr<Greeter> polite = Take("PoliteGreeter()");
    EXPECT_EQ("hahaha", loud->Greet(3));
    EXPECT_EQ("engine 2", polite->Greet(2));
    EXPECT_EQ(0u, errors.Count());
}

TEST(LuaDerivedClass, AFailingOverrideIsReportedAndTheEngineGetsItsFallback)
{
    BindGreeter();
    LuaErrors errors;
    boost::shared_ptr<Greeter> broken = Take("BrokenGreeter()");
    EXPECT_EQ("fallback", broken->Greet(1));
    ASSERT_EQ(1u, errors.Count());
    EXPECT_NE(std::string::npos, errors.Line().find("cannot greet"));
    EXPECT_EQ(0, lua_gettop(Lua()));
}
