// The ownership rules checked over every binding at once: after all binders have run, the test
// walks every class luabind knows (its methods and its properties' getters and setters) and every
// luabind function reachable from the globals, reads each overload's signature, and fails on
//  - a callback class (one derived from "boost_function_base") taken as a plain parameter or
//    handed out by reference or pointer: a callback member is read as a handle on its owner's line
//    and assigned as "assigned<...>" (AssignedCallback), which copies through the keeper's path and
//    refuses a function the engine made for itself;
//  - a callback class with a method beyond Set, Clear, Add and IsEmpty (a script must not be able
//    to run a function it only holds a copy of);
//  - a registered container class whose elements own engine objects (shared pointers).
// def_readwrite and def_readonly of a callback member are refused when the binder compiles
// (LuaBinding.h).

#include "LuaTestSupport.h"

#include "Kavo/application/AssignedCallback.h"
#include "Kavo/application/LuaCallback.h"

#include "tests/support/BindingWalk.h"

#include <luabind/detail/class_rep.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace KavoTest;
using luabind::detail::class_rep;

TEST(BindingRules, CallbacksCrossOnlyAsHandlesAndKeeperCopies)
{
    lua_State* L = Lua();
    const std::set<std::string> callbackClasses = CallbackClassNames(L);
    ASSERT_GE(callbackClasses.size(), 10u) << "the callback classes were not found";

    std::vector<std::string> broken;
    std::size_t callbackProperties = 0;
    for (const Overload& overload : AllOverloads(L, callbackClasses))
    {
        const std::vector<std::string> types = TypesOf(overload);
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            bool indirect = false;
            const std::string base = BaseType(types[i], indirect);
            if (!callbackClasses.count(base))
            {
                callbackProperties += base.find("assigned<") == 0 ? 1 : 0;
                continue;
            }
            // A value result is a copy Lua owns: it cannot run, and assigning it anywhere goes
            // through the keeper's path.
            if (i == 0 && !indirect)
                continue;
            broken.push_back(overload.where + ": " + overload.signature);
        }
    }
    EXPECT_TRUE(broken.empty()) << "callbacks bound past the keeper (bind them with GetMemberHandle and "
                                   "SetMemberValue, Kavo/object/LuaHandle.h):"
                                << Listed(broken);
    // The walk sees the callback properties that scripts assign.
    EXPECT_GE(callbackProperties, 20u);
}

TEST(BindingRules, CallbackClassesOnlySetClearAndChain)
{
    lua_State* L = Lua();
    const std::set<std::string> allowed = {"Set", "Clear", "Add", "IsEmpty"};
    std::vector<std::string> broken;
    for (const class_rep* type : BoundClasses(L))
    {
        if (!type->name() || !DerivesFrom(*type, "boost_function_base"))
            continue;
        std::vector<Overload> methods;
        type->get_table(L);
        WalkClassTable(L, type->name(), methods);
        lua_pop(L, 1);
        for (const Overload& method : methods)
            if (!allowed.count(method.name) && method.name.compare(0, 2, "__") != 0)
                broken.push_back(method.where + ": " + method.signature);
    }
    EXPECT_TRUE(broken.empty()) << "a callback class that a script could run:" << Listed(broken);
}

// A bound container of owning pointers would keep what it lists alive for as long as a script
// holds it: lists of objects reach Lua as object lists of handles.
TEST(BindingRules, NoBoundContainerOwnsEngineObjects)
{
    std::vector<std::string> broken;
    for (const auto& [luaName, cppName] : ClassNames(Lua()))
    {
        const bool container = cppName.find("std::vector<") == 0 || cppName.find("std::list<") == 0 ||
                               cppName.find("std::deque<") == 0 || cppName.find("std::map<") == 0 ||
                               cppName.find("std::set<") == 0;
        const bool owning = cppName.find("shared_ptr<") != std::string::npos ||
                            cppName.find("unique_ptr<") != std::string::npos ||
                            cppName.find("intrusive_ptr<") != std::string::npos;
        if (!container || !owning)
            continue;
        broken.push_back(luaName + " (" + cppName + ")");
    }
    EXPECT_TRUE(broken.empty())
        << "containers of owning pointers reach Lua (hand out object lists of handles):" << Listed(broken);
}

namespace
{

// An engine member holding what the engine made for itself, and one holding a script's function.
struct Callbacks
{
    boost::function<void()> engineMade;
    boost::function<void()> scriptMade;
};

} // namespace

// The one copy path: what scripts made copies (and is kept anew), what the engine made is refused,
// also when a script's chain extends it, and the target keeps its value on a refusal.
TEST(BindingRules, TheKeeperCopyRefusesWhatTheEngineMade)
{
    lua_State* L = Lua();
    int engineCalls = 0;
    Callbacks from;
    from.engineMade = [&engineCalls] { ++engineCalls; };
    RunLua("__scriptCalls = 0 function __count() __scriptCalls = __scriptCalls + 1 end");
    from.scriptMade = Kavo::LuaCallback<void()>(luabind::globals(L)["__count"]);

    boost::function<void()> target;
    Kavo::AssignedCallback<boost::function<void()>>(from.scriptMade).CopyTo(target, nullptr);
    Kavo::CallIfSet(target);
    EXPECT_EQ(1, Eval<int>("__scriptCalls"));

    const auto refused = [&](const boost::function<void()>& source)
    {
        try
        {
            Kavo::AssignedCallback<boost::function<void()>>(source).CopyTo(target, nullptr);
        }
        catch (const std::exception& error)
        {
            return std::string(error.what());
        }
        return std::string("copied");
    };
    const std::string refusal = "A function the engine made for itself cannot be copied by a script";
    EXPECT_EQ(refusal, refused(from.engineMade));
    Kavo::CallIfSet(target);
    EXPECT_EQ(2, Eval<int>("__scriptCalls")) << "the target keeps its value";

    // A script's "Add" on the engine's own callback.
    luabind::globals(L)["__engineMade"] = &from.engineMade;
    RunLua("__engineMade:Add(__count)");
    Kavo::CallIfSet(from.engineMade);
    EXPECT_EQ(1, engineCalls);
    EXPECT_EQ(refusal, refused(from.engineMade));
    EXPECT_EQ("copied", refused(boost::function<void()>()));
    EXPECT_TRUE(target.empty());
    RunLua("__engineMade, __count, __scriptCalls = nil");
}
