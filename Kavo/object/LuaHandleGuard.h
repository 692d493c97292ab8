#pragma once

// Objects, components and switches reach Lua only as handles (Kavo/object/LuaHandle.h). These
// declarations make any file that passes one of them to Lua without including LuaHandle.h fail to
// compile, instead of silently pushing a raw pointer that could dangle.

#include <type_traits>

namespace Kavo
{

class Object;
class Switch;

namespace Components
{
class IComponent;
}

template <typename T>
struct IsLuaHandled
    : std::integral_constant<bool, std::is_convertible<T*, const volatile Components::IComponent*>::value ||
                                       std::is_convertible<T*, const volatile Object*>::value ||
                                       std::is_convertible<T*, const volatile Switch*>::value>
{
};

} // namespace Kavo

namespace luabind
{

template <class T, class Enable> struct default_converter;

template <class T> struct default_converter<T*, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>;
template <class T> struct default_converter<T* const, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>;
template <class T> struct default_converter<T&, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>;

} // namespace luabind
