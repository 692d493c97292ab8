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

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/make_function.hpp>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace KavoTest;

namespace
{

using luabind::detail::class_rep;

// One overload of a bound function: where it was found and its signature.
struct Overload
{
    std::string where;
    std::string signature;
    std::string name;
};

std::vector<std::string> SignaturesAt(lua_State* L, int index, const std::string& name)
{
    std::vector<std::string> signatures;
    if (!luabind::detail::is_luabind_function(L, index))
        return signatures;
    lua_getupvalue(L, index, 1);
    const auto* function = *static_cast<luabind::detail::function_object* const*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    for (; function; function = function->next)
    {
        function->format_signature(L, name.c_str());
        signatures.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return signatures;
}

void AddOverloads(lua_State* L, int index, const std::string& where, const std::string& name,
                  std::vector<Overload>& found)
{
    for (const std::string& signature : SignaturesAt(L, index, name))
        found.push_back({where, signature, name});
}

// The methods and the property accessors in the table on top of the stack.
void WalkClassTable(lua_State* L, const std::string& className, std::vector<Overload>& found)
{
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table))
    {
        if (lua_type(L, -2) == LUA_TSTRING)
        {
            const std::string name = lua_tostring(L, -2);
            const int value = lua_gettop(L);
            if (lua_tocfunction(L, value) == &luabind::detail::property_tag)
            {
                for (int accessor = 1; accessor <= 2; ++accessor)
                {
                    lua_getupvalue(L, value, accessor);
                    AddOverloads(L, lua_gettop(L), className + "." + name, name, found);
                    lua_pop(L, 1);
                }
            }
            else
                AddOverloads(L, value, className + "." + name, name, found);
        }
        lua_pop(L, 1);
    }
}

std::vector<const class_rep*> BoundClasses(lua_State* L)
{
    std::vector<const class_rep*> classes;
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes())
        if (entry.second && entry.second->get_class_type() == class_rep::cpp_class)
            classes.push_back(entry.second);
    return classes;
}

bool DerivesFrom(const class_rep& type, const std::string& baseName)
{
    if (type.name() && baseName == type.name())
        return true;
    for (const class_rep* base : type.bases())
        if (base && DerivesFrom(*base, baseName))
            return true;
    return false;
}

// Every overload of every luabind function: the classes' methods and accessors, then the free
// functions reachable from the globals through tables.
std::vector<Overload> AllOverloads(lua_State* L, const std::set<std::string>& skippedClasses)
{
    std::vector<Overload> found;
    for (const class_rep* type : BoundClasses(L))
    {
        const std::string name = type->name() ? type->name() : "?";
        if (skippedClasses.count(name))
            continue;
        type->get_table(L);
        WalkClassTable(L, name, found);
        lua_pop(L, 1);
        type->get_default_table(L);
        WalkClassTable(L, name, found);
        lua_pop(L, 1);
    }
    std::set<const void*> visited;
    std::function<void(const std::string&)> walk = [&](const std::string& path)
    {
        const int table = lua_gettop(L);
        if (!visited.insert(lua_topointer(L, table)).second)
            return;
        lua_pushnil(L);
        while (lua_next(L, table))
        {
            if (lua_type(L, -2) == LUA_TSTRING)
            {
                const std::string name = lua_tostring(L, -2);
                const std::string where = path.empty() ? name : path + "." + name;
                if (lua_istable(L, -1))
                    walk(where);
                else if (lua_iscfunction(L, -1))
                    AddOverloads(L, lua_gettop(L), where, name, found);
            }
            lua_pop(L, 1);
        }
    };
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    walk("");
    lua_pop(L, 1);
    return found;
}

// "R name(A,B)" as its result and its parameters.
std::vector<std::string> TypesOf(const Overload& overload)
{
    const std::string& s = overload.signature;
    const std::size_t open = s.find(" " + overload.name + "(");
    std::vector<std::string> types{s.substr(0, open)};
    std::string parameters = s.substr(open + overload.name.size() + 2);
    parameters.pop_back(); // ")"
    std::size_t start = 0;
    while (!parameters.empty() && start <= parameters.size())
    {
        const std::size_t comma = parameters.find(',', start);
        types.push_back(parameters.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return types;
}

// A type as luabind prints it, without "const", "&" and "*"; passed says whether any was there.
std::string BaseType(std::string type, bool& indirect)
{
    indirect = false;
    for (bool stripped = true; stripped;)
    {
        stripped = false;
        for (const std::string suffix : {"&", "*", " const"})
            if (type.size() > suffix.size() &&
                type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0)
            {
                indirect = indirect || suffix != " const";
                type.erase(type.size() - suffix.size());
                stripped = true;
            }
    }
    return type;
}

std::set<std::string> CallbackClassNames(lua_State* L)
{
    std::set<std::string> names;
    for (const class_rep* type : BoundClasses(L))
        if (type->name() && DerivesFrom(*type, "boost_function_base"))
            names.insert(type->name());
    return names;
}

std::string Demangled(const std::string& name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (!text)
        return name;
    std::string result(text);
    std::free(text);
    return result;
}

// The engine classes that luabind lists: their Lua names and C++ names.
std::vector<std::pair<std::string, std::string>> ClassNames(lua_State* L)
{
    std::vector<std::pair<std::string, std::string>> names;
    for (const class_rep* type : BoundClasses(L))
        names.emplace_back(type->name() ? type->name() : "?", Demangled(type->type().name()));
    return names;
}

std::string Listed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

} // namespace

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
