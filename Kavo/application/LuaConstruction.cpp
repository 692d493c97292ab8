#include "Kavo/application/LuaConstruction.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/typeid.hpp>

#include <algorithm>
#include <map>
#include <vector>

namespace Kavo
{

namespace
{

using luabind::detail::class_rep;

const char* const DefaultHint = "the engine makes it";

// The hints of the classes refused by name.
std::map<const class_rep*, std::string>& RefusalHints()
{
    static std::map<const class_rep*, std::string> hints;
    return hints;
}

int RaiseRefusal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    return lua_error(L);
}

// A class keeps "__init" in two tables: the one the constructor call reads, and the one behind
// "Class.__init" (what a Lua subclass's constructor calls).
void PushTable(lua_State* L, const class_rep& type, bool defaults)
{
    if (defaults)
        type.get_default_table(L);
    else
        type.get_table(L);
}

// Pushes the class's "__init" (nil when it has none).
void PushConstructor(lua_State* L, const class_rep& type, bool defaults)
{
    PushTable(L, type, defaults);
    lua_pushliteral(L, "__init");
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void SetRefusal(lua_State* L, const class_rep& type, const std::string& hint)
{
    const std::string message = std::string(type.name()) + " cannot be constructed by a script: " + hint;
    for (bool defaults : {false, true})
    {
        PushTable(L, type, defaults);
        lua_pushliteral(L, "__init");
        lua_pushstring(L, message.c_str());
        lua_pushcclosure(L, &RaiseRefusal, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

// Every ancestor once, nearest first.
std::vector<const class_rep*> AncestorsOf(const class_rep& type)
{
    std::vector<const class_rep*> ancestors(type.bases().begin(), type.bases().end());
    for (std::size_t next = 0; next < ancestors.size(); ++next)
        for (const class_rep* base : ancestors[next]->bases())
            if (std::find(ancestors.begin(), ancestors.end(), base) == ancestors.end())
                ancestors.push_back(base);
    return ancestors;
}

std::string HintFor(const std::vector<const class_rep*>& ancestors)
{
    for (const class_rep* ancestor : ancestors)
    {
        auto found = RefusalHints().find(ancestor);
        if (found != RefusalHints().end())
            return found->second;
    }
    return DefaultHint;
}

// True when the class's "__init" in that table is an ancestor's (luabind copies what a class
// lacks from its bases when it registers it).
bool InheritsConstructor(lua_State* L, const class_rep& type, bool defaults,
                         const std::vector<const class_rep*>& ancestors)
{
    PushConstructor(L, type, defaults);
    const int own = lua_gettop(L);
    bool inherited = false;
    for (const class_rep* ancestor : ancestors)
    {
        PushConstructor(L, *ancestor, defaults);
        inherited = inherited || (!lua_isnil(L, -1) && lua_rawequal(L, own, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return inherited;
}

} // namespace

void RefuseLuaConstruction(lua_State* L, const std::type_info& type, const std::string& hint)
{
    const class_rep* refused =
        luabind::detail::class_registry::get_registry(L)->find_class(luabind::type_id(type));
    if (!refused)
        return;
    RefusalHints()[refused] = hint;
    SetRefusal(L, *refused, hint);
}

void RefuseInheritedConstructors(lua_State* L)
{
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes())
    {
        const class_rep* type = entry.second;
        if (!type || type->get_class_type() != class_rep::cpp_class || type->bases().empty())
            continue;
        const std::vector<const class_rep*> ancestors = AncestorsOf(*type);
        if (InheritsConstructor(L, *type, false, ancestors) || InheritsConstructor(L, *type, true, ancestors))
            SetRefusal(L, *type, HintFor(ancestors));
    }
}

// The last engine binder.
void BindConstructorRefusals()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    RefuseInheritedConstructors(L);
}

} // namespace Kavo
