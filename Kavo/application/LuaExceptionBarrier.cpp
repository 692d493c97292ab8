#include "Kavo/application/LuaExceptionBarrier.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/error.hpp>

#include <cstring>
#include <exception>

namespace Kavo
{

namespace LuaExceptionBarrier
{

namespace
{

// What a caught exception becomes: the error value luabind left on top of a stack, or a text.
// Plain data: lua_error jumps past it.
struct Conversion
{
    static constexpr std::size_t TextBytes = 1024;
    lua_State* valueOn = nullptr;
    char text[TextBytes] = {};

    void SetText(const char* message)
    {
        std::strncpy(text, message ? message : "", TextBytes - 1);
        text[TextBytes - 1] = '\0';
    }
};

// Runs inside a catch block: looks at the exception in flight, touches no Lua stack.
void Convert(Conversion& conversion) noexcept
{
    try
    {
        throw;
    }
    catch (const luabind::error& error)
    {
        // luabind throws it after a failed call, with the error value left on that call's stack.
        if (error.state() && lua_gettop(error.state()) > 0)
            conversion.valueOn = error.state();
        else
            conversion.SetText(error.what());
    }
    catch (const std::exception& error)
    {
        conversion.SetText(error.what());
    }
    catch (...)
    {
        conversion.SetText("unknown C++ exception");
    }
}

// The closure that stands for a metatable's C function: the function's own upvalues first (it
// reads them on this closure's frame), the function itself last.
int GuardedEntry(lua_State* L)
{
    int last = 1;
    while (lua_type(L, lua_upvalueindex(last + 1)) != LUA_TNONE)
        ++last;
    return Call(L, lua_tocfunction(L, lua_upvalueindex(last)));
}

// luabind's operator dispatch of the instances (a closure with its own name and whether it is
// unary as upvalues) raises its "no operator" error past a live std::string, which leaks, and reads
// a null instance when only the right operand is one. So its guard answers that case itself: the
// operator is looked up on each operand that is an instance, as luabind does, and only when one
// has it, or for __eq and __tostring (which have luabind's defaults), is luabind's dispatch called.
int GuardedOperator(lua_State* L)
{
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    const luabind::detail::object_rep* instance = nullptr;
    for (int operand = 1; operand <= 2; ++operand)
    {
        const luabind::detail::object_rep* found = luabind::detail::get_instance(L, operand);
        if (!found)
            continue;
        instance = instance ? instance : found;
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_gettable(L, operand);
        const bool defined = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (defined)
            return GuardedEntry(L);
    }
    if (instance && (std::strcmp(name, "__eq") == 0 || std::strcmp(name, "__tostring") == 0))
        return GuardedEntry(L);
    if (instance)
        lua_pushfstring(L, "%sclass %s: no %s operator defined.", instance->is_const() ? "const " : "",
                        instance->crep()->name(), name);
    else
        lua_pushfstring(L, "no %s operator defined", name);
    return lua_error(L);
}

// True when the C function at that index is luabind's operator dispatch for the key at that index.
bool IsOperatorDispatch(lua_State* L, int function, int key)
{
    const int top = lua_gettop(L);
    const bool dispatch = lua_getupvalue(L, function, 1) && lua_rawequal(L, -1, key) &&
                          lua_getupvalue(L, function, 2) && lua_isboolean(L, -1) && !lua_getupvalue(L, function, 3);
    lua_settop(L, top);
    return dispatch;
}

// Pushes the guarding closure of the C function at that index, the value of the key at that index.
void PushGuard(lua_State* L, int function, int key)
{
    function = lua_absindex(L, function);
    key = lua_absindex(L, key);
    const lua_CFunction guard = IsOperatorDispatch(L, function, key) ? &GuardedOperator : &GuardedEntry;
    int count = 0;
    while (lua_getupvalue(L, function, count + 1))
        ++count;
    lua_pushcfunction(L, lua_tocfunction(L, function));
    lua_pushcclosure(L, guard, count + 1);
}

bool IsGuard(lua_State* L, int index)
{
    const lua_CFunction function = lua_tocfunction(L, index);
    return function == &GuardedEntry || function == &GuardedOperator;
}

bool IsFinalizerKey(lua_State* L, int key)
{
    return lua_type(L, key) == LUA_TSTRING && std::strcmp(lua_tostring(L, key), "__gc") == 0;
}

void GuardRegistryMetatable(lua_State* L, int reference)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    if (lua_istable(L, -1))
        GuardMetatable(L, -1);
    lua_pop(L, 1);
}

std::size_t guardedClassCount = 0;

int GuardClasses(lua_State* L)
{
    const auto& registry = *static_cast<const luabind::detail::class_registry*>(lua_touserdata(L, 1));
    for (const auto& entry : registry.get_classes())
        GuardRegistryMetatable(L, entry.second->metatable_ref());
    for (int reference : {registry.cpp_instance(), registry.cpp_class(), registry.lua_class(), registry.lua_function()})
        GuardRegistryMetatable(L, reference);
    return 0;
}

} // namespace

int Call(lua_State* L, lua_CFunction function)
{
    Conversion conversion;
    try
    {
        return function(L);
    }
    catch (...)
    {
        Convert(conversion);
    }
    // The catch block is over: no exception is in flight while Lua jumps.
    if (conversion.valueOn)
        lua_xmove(conversion.valueOn, L, 1);
    else
        lua_pushstring(L, conversion.text);
    return lua_error(L);
}

void GuardMetatable(lua_State* L, int index)
{
    index = lua_absindex(L, index);
    lua_pushnil(L);
    while (lua_next(L, index))
    {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1) && !IsGuard(L, -1) && !IsFinalizerKey(L, -2))
        {
            lua_pushvalue(L, -2);
            PushGuard(L, -2, -1);
            // Assigning an existing field keeps the traversal valid.
            lua_rawset(L, index);
        }
        lua_pop(L, 1);
    }
}

void GuardNewClasses(lua_State* L)
{
    const luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    if (!registry || registry->get_classes().size() == guardedClassCount)
        return;
    // Making the closures allocates: under a protected call, as every engine call into Lua.
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &GuardClasses);
    lua_pushlightuserdata(L, const_cast<luabind::detail::class_registry*>(registry));
    if (lua_pcall(L, 1, 0, 0) == LUA_OK)
        guardedClassCount = registry->get_classes().size();
    lua_settop(L, top);
}

} // namespace LuaExceptionBarrier

} // namespace Kavo
