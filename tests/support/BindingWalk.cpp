/*
 * Lists what luabind has registered in a Lua state, by walking the class registry and the tables
 * reachable from the globals. Each overload becomes a record with its signature text, and such a
 * record can be turned back into the Lua function it came from. The walks leave the Lua stack as
 * they found it, while PushOverloadFunction leaves one value on it. The last helpers take
 * signatures apart as plain text and name the bound classes.
 */
#include "tests/support/BindingWalk.h"

#include "Kavo/application/LuaBinding.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/make_function.hpp>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>

namespace KavoTest
{

using luabind::detail::class_rep;

namespace
{

std::vector<std::string> SignaturesAt(lua_State* L, int index, const std::string& name)
{
    std::vector<std::string> signatures;
    if (!luabind::detail::is_luabind_function(L, index))
        return signatures;
    // The first upvalue is a userdata holding a pointer to the first overload. The pointer is
    // copied out before the pop, and the function at index keeps its upvalue alive during the
    // loop.
    lua_getupvalue(L, index, 1);
    const auto* function = *static_cast<luabind::detail::function_object* const*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    for (; function; function = function->next)
    {
        // Pushes the text onto the stack; it is copied before the pop, as Lua may collect the
        // string afterwards.
        function->format_signature(L, name.c_str());
        signatures.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return signatures;
}

// Copies where once for each signature. A value that is not a luabind function has none and adds
// nothing.
void AddOverloads(lua_State* L, int index, const Overload& where, std::vector<Overload>& found)
{
    for (const std::string& signature : SignaturesAt(L, index, where.name))
    {
        Overload overload = where;
        overload.signature = signature;
        found.push_back(overload);
    }
}

// Gives the name back unchanged if it cannot be demangled. The returned buffer comes from malloc,
// hence the free.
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

} // namespace

// Expects the class table on top of the stack and leaves it there.
void WalkClassTable(lua_State* L, const std::string& className, std::vector<Overload>& found, bool inDefaultTable)
{
    // An absolute index stays right while keys and values are pushed above the table.
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table))
    {
        // Checking the type first matters: lua_tostring would turn a number key into a string in
        // place and upset lua_next.
        if (lua_type(L, -2) == LUA_TSTRING)
        {
            const std::string name = lua_tostring(L, -2);
            const int value = lua_gettop(L);
            Overload where{className + "." + name, "", name, className, Overload::Kind::Method, inDefaultTable};
            // A property is stored as a closure of this tag function, with the getter as upvalue 1
            // and the setter as upvalue 2.
            if (lua_tocfunction(L, value) == &luabind::detail::property_tag)
            {
                for (int accessor = 1; accessor <= 2; ++accessor)
                {
                    where.kind = accessor == 1 ? Overload::Kind::Getter : Overload::Kind::Setter;
                    lua_getupvalue(L, value, accessor);
                    AddOverloads(L, lua_gettop(L), where, found);
                    lua_pop(L, 1);
                }
            }
            else
                AddOverloads(L, value, where, found);
        }
        // Drops the value but keeps the key, which lua_next needs to go on.
        lua_pop(L, 1);
    }
}

// Classes defined in Lua itself are left out.
std::vector<const class_rep*> BoundClasses(lua_State* L)
{
    std::vector<const class_rep*> classes;
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes())
        if (entry.second && entry.second->get_class_type() == class_rep::cpp_class)
            classes.push_back(entry.second);
    return classes;
}

// The class itself counts as a match. An unnamed class cannot match, but its bases are still
// searched.
bool DerivesFrom(const class_rep& type, const std::string& baseName)
{
    if (type.name() && baseName == type.name())
        return true;
    for (const class_rep* base : type.bases())
        if (base && DerivesFrom(*base, baseName))
            return true;
    return false;
}

namespace
{

// Calls visit(path, name) with the value on top of the stack for every string key of every table
// reachable from the globals, each table once.
void WalkGlobals(lua_State* L, const std::function<void(const std::string& path, const std::string& name)>& visit)
{
    // The globals table usually contains itself as _G, so without this set the recursion would not
    // end.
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
                else
                    visit(where, name);
            }
            // walk leaves its table on top, so this pop fits both branches.
            lua_pop(L, 1);
        }
    };
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    walk("");
    lua_pop(L, 1);
}

} // namespace

std::map<std::string, std::string> ClassPaths(lua_State* L)
{
    // luabind keeps each class_rep in the Lua userdata that stands for the class.
    std::set<const void*> classes;
    for (const class_rep* type : BoundClasses(L))
        classes.insert(type);
    std::map<std::string, std::string> paths;
    WalkGlobals(L, [&](const std::string& path, const std::string&) {
        // The address is compared with the known classes before the cast, because other userdata
        // may be anything.
        if (lua_type(L, -1) != LUA_TUSERDATA || !classes.count(lua_touserdata(L, -1)))
            return;
        const auto* type = static_cast<const class_rep*>(lua_touserdata(L, -1));
        // emplace keeps the first path found for a name, so a second class of that name does not
        // replace it.
        if (type->name())
            paths.emplace(type->name(), path);
    });
    return paths;
}

std::vector<Overload> AllOverloads(lua_State* L, const std::set<std::string>& skippedClasses)
{
    std::vector<Overload> found;
    for (const class_rep* type : BoundClasses(L))
    {
        // Unnamed classes can be skipped as "?".
        const std::string name = type->name() ? type->name() : "?";
        if (skippedClasses.count(name))
            continue;
        // Members are spread over two tables, and inDefaultTable records which one, so that
        // PushOverloadFunction can look in the same place.
        type->get_table(L);
        WalkClassTable(L, name, found, false);
        lua_pop(L, 1);
        type->get_default_table(L);
        WalkClassTable(L, name, found, true);
        lua_pop(L, 1);
    }
    WalkGlobals(L, [&](const std::string& where, const std::string& name) {
        if (lua_iscfunction(L, -1))
            AddOverloads(L, lua_gettop(L), {where, "", name, "", Overload::Kind::Function}, found);
    });
    return found;
}

// Leaves exactly one value on the stack, the function or nil, on every path.
void PushOverloadFunction(lua_State* L, const Overload& overload)
{
    if (overload.kind == Overload::Kind::Function)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        std::size_t start = 0;
        // Walks the tables before the last dot: for "a.b.c" it enters a, then b, and c is fetched
        // after the loop by name.
        for (std::size_t dot; (dot = overload.where.find('.', start)) != std::string::npos; start = dot + 1)
        {
            lua_getfield(L, -1, overload.where.substr(start, dot - start).c_str());
            // Removes the parent table, so one value remains after each step.
            lua_remove(L, -2);
            if (!lua_istable(L, -1))
            {
                lua_pop(L, 1);
                lua_pushnil(L);
                return;
            }
        }
        lua_getfield(L, -1, overload.name.c_str());
        lua_remove(L, -2);
        return;
    }
    // Two classes may share a Lua name (in different tables): the first that has the member.
    for (const class_rep* type : BoundClasses(L))
    {
        if (!type->name() || overload.className != type->name())
            continue;
        if (overload.inDefaultTable)
            type->get_default_table(L);
        else
            type->get_table(L);
        lua_getfield(L, -1, overload.name.c_str());
        lua_remove(L, -2);
        const bool isProperty = lua_tocfunction(L, -1) == &luabind::detail::property_tag;
        // A property in one class and a method in another may share both names, so the kind must
        // match as well.
        if (isProperty != (overload.kind != Overload::Kind::Method))
        {
            lua_pop(L, 1);
            continue;
        }
        // lua_getupvalue pushes nothing if the upvalue is absent; the nil keeps the removal below
        // from taking the wrong value.
        if (isProperty && !lua_getupvalue(L, -1, overload.kind == Overload::Kind::Getter ? 1 : 2))
            lua_pushnil(L);
        if (isProperty)
            lua_remove(L, -2);
        if (!lua_isnil(L, -1))
            return;
        lua_pop(L, 1);
    }
    lua_pushnil(L);
}

// Returns the result type followed by the parameter types. The signature must contain the name
// between a space and an opening bracket. For "int add(int,int)" the match is at 3, the parameters
// start at 3 + 3 + 2 = 8, and the result is three times "int".
std::vector<std::string> TypesOf(const Overload& overload)
{
    const std::string& s = overload.signature;
    const std::size_t open = s.find(" " + overload.name + "(");
    std::vector<std::string> types{s.substr(0, open)};
    std::string parameters = s.substr(open + overload.name.size() + 2);
    parameters.pop_back(); // ")"
    std::size_t start = 0;
    // With no parameters the loop is skipped and only the result type is returned.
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

// Strips references, pointers and trailing const until none is left; indirect tells whether a
// reference or pointer was among them. "Foo const* const&" becomes "Foo const*" in the first pass
// and "Foo" in the second, which is why one pass is not enough.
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

std::string BaseType(const std::string& type)
{
    bool indirect = false;
    return BaseType(type, indirect);
}

// Recognises callbacks by a base class registered under this name, at any depth.
std::set<std::string> CallbackClassNames(lua_State* L)
{
    std::set<std::string> names;
    for (const class_rep* type : BoundClasses(L))
        if (type->name() && DerivesFrom(*type, "boost_function_base"))
            names.insert(type->name());
    return names;
}

std::vector<std::pair<std::string, std::string>> ClassNames(lua_State* L)
{
    std::vector<std::pair<std::string, std::string>> names;
    for (const class_rep* type : BoundClasses(L))
        names.emplace_back(type->name() ? type->name() : "?", Demangled(type->type().name()));
    return names;
}

// Each line starts with a break, so the text can follow a message directly, and an empty list adds
// nothing.
std::string Listed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

} // namespace KavoTest
