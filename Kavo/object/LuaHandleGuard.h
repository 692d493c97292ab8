#pragma once

// Objects, components and switches reach Lua only as handles (Kavo/object/LuaHandle.h). These
// declarations make any file that passes one of them to Lua without including LuaHandle.h fail to
// compile, instead of silently pushing a raw pointer that could dangle.

#include <type_traits>
#include <typeinfo>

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

struct lua_State;

namespace Kavo
{

// An object's shared pointer reaches Lua as an owning handle that shares the object's Lua share
// and refers to the object's keeper (LuaHandle.h, ObjectLuaKeeper.h). luabind makes every
// instance through an unqualified call of make_instance, which finds this more specialised
// overload by argument-dependent lookup; it is declared here, in a header every user of Object
// includes, so that no file makes such a handle the plain way. The handle takes the object's most
// derived Lua class, else the class of the pointer passed.
void PushLuaOwner(lua_State* L, const boost::shared_ptr<Object>& object, const std::type_info& passedAs);

template <class T, class = typename std::enable_if<std::is_convertible<T*, Object*>::value>::type>
void make_instance(lua_State* L, boost::shared_ptr<T> object)
{
    PushLuaOwner(L, object, typeid(T));
}

} // namespace Kavo
