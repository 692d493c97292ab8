#pragma once

// How objects, components and switches reach Lua (the rule is in Kavo/object/README.md):
//  - an Object held by a shared pointer is an owning handle (LuaObjectOwner): it shares the
//    object's Lua share and refers to its keeper's token (ObjectLuaKeeper.h);
//  - an Object, a component or a switch passed as a pointer or reference (handler arguments, a
//    script's "o", "GetComponent", "enabled", "pipes.update") becomes a LuaHandle: it keeps the
//    target's Lifeline, and using it after the target is gone raises a Lua error
//    ("... is destroyed", "... is not attached") instead of touching freed memory.
// Include this header (instead of LuaBinding.h) in every file that binds or passes them.

#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaKeeper.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/Switch.h"

#include <stdexcept>
#include <string>
#include <type_traits>

namespace Kavo
{

// The error a handle raises when its target is gone; luabind turns it into a Lua error with the
// note as its message.
class LuaHandleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

template <typename T> class LuaHandle
{
public:
    LuaHandle(T* target, LifelinePtr line) : target(target), line(std::move(line)) {}

    T* Get() const
    {
        if (line->IsCut())
            throw LuaHandleError(line->GetDeathNote());
        return target;
    }
    const LifelinePtr& GetLine() const { return line; }

private:
    T* target;
    LifelinePtr line;
};

// luabind reaches the target through get_pointer (found by argument-dependent lookup).
template <typename T> T* get_pointer(const LuaHandle<T>& handle)
{
    return handle.Get();
}

inline LifelinePtr GetLifelineOf(const Components::IComponent& component)
{
    return const_cast<Components::IComponent&>(component).GetLifeline();
}
inline LifelinePtr GetLifelineOf(const Object& object)
{
    return const_cast<Object&>(object).GetLifeline();
}
inline LifelinePtr GetLifelineOf(const Switch& value)
{
    return const_cast<Switch&>(value).GetLifeline();
}

template <typename T> LuaHandle<T> MakeLuaHandle(T* target)
{
    return LuaHandle<T>(target, GetLifelineOf(*target));
}

// A member of an object (its pipes, say) lives as long as the object.
template <typename Member> LuaHandle<Member> MakeMemberHandle(Object& owner, Member& member)
{
    return LuaHandle<Member>(&member, owner.GetLifeline());
}

// Called once by the "Object" binder: reports a handle's error with its note alone.
void RegisterLuaHandleErrors();

// The keeper of the object that a handle's line belongs to (Lifeline::GetOwnerObject), made on
// first use; null for a line of no object or a cut one.
LuaKeeper* FindScriptKeeper(const Lifeline& line);

// What a script's owning handle of an object holds: the object's Lua share (one owner of the object
// for all of Lua, ObjectLuaKeeper.h) and the object's lifeline. A collection may release the share
// of an object that only scripts hold while handles still exist; a handle then works while the
// object is being destroyed and raises the line's error afterwards.
struct LuaShare
{
    ObjectPtr object;
};
using LuaSharePtr = boost::shared_ptr<LuaShare>;
LuaSharePtr GetLuaShare(Object& object);

class LuaObjectOwner
{
public:
    explicit LuaObjectOwner(Object& target);

    Object* Get() const
    {
        if (line->IsCut())
            throw LuaHandleError(line->GetDeathNote());
        return target;
    }

private:
    Object* target;
    LuaSharePtr share;
    LifelinePtr line;
};

inline Object* get_pointer(const LuaObjectOwner& owner)
{
    return owner.Get();
}

} // namespace Kavo

namespace luabind
{

// Pointers and references to objects, components and switches go to Lua as handles; from Lua
// they convert as luabind's own converters do (the handle checks its target on the way).
template <class T> struct default_converter<T*, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>
{
    typedef boost::mpl::false_ is_native;
    typename detail::default_converter_generator<T*>::type inner;

    int consumed_args() const { return 1; }

    void apply(lua_State* L, T* target)
    {
        if (!target)
            lua_pushnil(L);
        else
            detail::make_instance(L, Kavo::MakeLuaHandle(target));
    }

    template <class Decorated> decltype(auto) apply(lua_State* L, Decorated tag, int index)
    {
        return inner.apply(L, tag, index);
    }
    template <class Decorated> int match(lua_State* L, Decorated tag, int index)
    {
        return inner.match(L, tag, index);
    }
    template <class Decorated> void converter_postcall(lua_State* L, Decorated tag, int index)
    {
        inner.converter_postcall(L, tag, index);
    }
};

// A pointer held in a const variable (luabind::object(L, pointer), call arguments).
template <class T>
struct default_converter<T* const, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>
    : default_converter<T*>
{
};

template <class T> struct default_converter<T&, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>
{
    typedef boost::mpl::false_ is_native;
    typename detail::default_converter_generator<T&>::type inner;

    int consumed_args() const { return 1; }

    void apply(lua_State* L, T& target) { detail::make_instance(L, Kavo::MakeLuaHandle(&target)); }

    template <class Decorated> decltype(auto) apply(lua_State* L, Decorated tag, int index)
    {
        return inner.apply(L, tag, index);
    }
    template <class Decorated> int match(lua_State* L, Decorated tag, int index)
    {
        return inner.match(L, tag, index);
    }
    template <class Decorated> void converter_postcall(lua_State* L, Decorated tag, int index)
    {
        inner.converter_postcall(L, tag, index);
    }
};

} // namespace luabind
