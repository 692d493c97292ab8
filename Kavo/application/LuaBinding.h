#pragma once

// The one header every binder and every Lua caller includes: luabind, both shared_ptr
// converters (without them a shared_ptr parameter compiles and then fails at run time with
// "No matching overload found"), the UTF-8 converter for wide strings and the binder helper.
// Never include luabind/function_converter.hpp: the callback classes replace it.

#include <luabind/luabind.hpp>
#include <luabind/adopt_policy.hpp>
#include <luabind/operator.hpp>
#include <luabind/shared_ptr_converter.hpp>
#include <luabind/std_shared_ptr_converter.hpp>

#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/StringHelpers.h"

#include <boost/function.hpp>

#include <initializer_list>
#include <string>
#include <type_traits>

namespace luabind
{

// Wide text crosses into Lua as a UTF-8 string.
template <> struct default_converter<std::wstring> : native_converter_base<std::wstring>
{
    static int compute_score(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING ? 0 : -1; }

    std::wstring from(lua_State* L, int index)
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return Kavo::Utf8ToWide(std::string(text, length));
    }

    void to(lua_State* L, const std::wstring& value)
    {
        std::string text = Kavo::WideToUtf8(value);
        lua_pushlstring(L, text.data(), text.size());
    }
};

template <> struct default_converter<const std::wstring> : default_converter<std::wstring>
{
};

template <> struct default_converter<const std::wstring&> : default_converter<std::wstring>
{
};

// Enumerations from Lua numbers. luabind's own conversion casts the number to int directly, which
// is undefined for a number beyond the int range (a script passing 1e300): the number is
// truncated, saturating at the ends of the int range.
template <typename T>
struct default_converter<
    T, std::enable_if_t<std::is_enum<std::remove_cv_t<std::remove_reference_t<T>>>::value &&
                        !(std::is_reference<T>::value && !std::is_const<std::remove_reference_t<T>>::value)>>
    : native_converter_base<std::remove_cv_t<std::remove_reference_t<T>>>
{
    using Enum = std::remove_cv_t<std::remove_reference_t<T>>;
    using Underlying = std::underlying_type_t<Enum>;

    static int compute_score(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER ? 0 : -1; }

    Enum from(lua_State* L, int index)
    {
        return static_cast<Enum>(static_cast<Underlying>(Kavo::TruncateToInt(lua_tonumber(L, index))));
    }

    void to(lua_State* L, Enum value) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<Underlying>(value))); }
};

namespace detail
{

// def_readwrite and def_readonly of a callback member (a boost::function) do not compile: they would
// hand scripts a plain reference to it and copy into it past the keeper. Bind it with
// GetMemberHandle/SetMemberValue (Kavo/object/LuaHandle.h).
template <class Class, class Signature, class Result>
struct access_member_ptr<Class, boost::function<Signature>, Result>
{
    static_assert(sizeof(Class) == 0, "bind a callback member with GetMemberHandle and SetMemberValue "
                                      "(Kavo/object/LuaHandle.h), never with def_readwrite or def_readonly");
};

} // namespace detail

} // namespace luabind

namespace Kavo
{

// Start of every binder:
//     static bool done = false;
//     lua_State* L = BeginBinder(done, {"IComponent"});
//     if (!L)
//         return;
// Returns null when the binder already ran; otherwise marks it done, runs the binders of the
// listed base classes and returns the state to register on.
lua_State* BeginBinder(bool& done, std::initializer_list<const char*> bases);

} // namespace Kavo
