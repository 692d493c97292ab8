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

namespace boost
{
template <class T> class shared_ptr;
}

namespace luabind
{

template <class T, class Enable> struct default_converter;

template <class T> struct default_converter<T*, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>;
template <class T>
struct default_converter<T* const, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>;
template <class T> struct default_converter<T&, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>;

// A component's shared pointer never reaches Lua (a script would own a component that can outlive
// its object): this declaration makes such a conversion ambiguous, so it does not compile.
template <class T>
using EnableForComponentPointer = typename std::enable_if<
    std::is_convertible<T*, const volatile Kavo::Components::IComponent*>::value>::type;
template <class T> struct default_converter<boost::shared_ptr<T>, EnableForComponentPointer<T>>;
template <class T> struct default_converter<const boost::shared_ptr<T>, EnableForComponentPointer<T>>;
template <class T> struct default_converter<const boost::shared_ptr<T>&, EnableForComponentPointer<T>>;
template <class T> struct default_converter<boost::shared_ptr<T>&, EnableForComponentPointer<T>>;

} // namespace luabind
