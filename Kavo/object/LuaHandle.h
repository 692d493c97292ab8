#pragma once

// How objects, components and switches reach Lua (the rule is in Kavo/object/README.md):
//  - an Object held by a shared pointer is an owning handle (LuaObjectOwner): it shares the
//    object's Lua share and refers to its keeper's token (ObjectLuaKeeper.h);
//  - an Object, a component or a switch passed as a pointer or reference (handler arguments, a
//    script's "o", "GetComponent", "enabled", "pipes.update") becomes a LuaHandle: it keeps the
//    target's Lifeline, and using it after the target is gone raises a Lua error
//    ("... is destroyed", "... is not attached") instead of touching freed memory;
//  - a member of one of them that scripts change in place (a callback, a component's sprite) is a
//    LuaHandle on the owner's line too (GetMemberHandle);
//  - assigning a switch from Lua copies its value only (AssignSwitchValue).
// Include this header (instead of LuaBinding.h) in every file that binds or passes them.

#include "Kavo/application/AssignedCallback.h"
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

// A part of an owner (a callback member, a component's sprite) may have a line of its own as well,
// cut when the owner replaces that part: the handle checks the owner's line, then the part's.
template <typename T> class LuaHandle
{
public:
    LuaHandle(T* target, LifelinePtr line, LifelinePtr partLine = LifelinePtr())
        : target(target), line(std::move(line)), partLine(std::move(partLine))
    {
    }

    T* Get() const
    {
        if (line->IsCut())
            throw LuaHandleError(line->GetDeathNote());
        if (partLine && partLine->IsCut())
            throw LuaHandleError(partLine->GetDeathNote());
        return target;
    }
    const LifelinePtr& GetLine() const { return line; }

private:
    T* target;
    LifelinePtr line;
    LifelinePtr partLine;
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

// The keeper of the object that a handle's line belongs to (Lifeline::GetOwnerObject), made on
// first use; null for a line of no object or a cut one.
LuaKeeper* FindScriptKeeper(const Lifeline& line);

namespace LuaHandleDetail
{
template <typename> struct MemberOf;
template <typename Owner, typename Value> struct MemberOf<Value Owner::*>
{
    using OwnerType = Owner;
    using ValueType = Value;
};
template <auto Member> using OwnerOf = typename MemberOf<decltype(Member)>::OwnerType;
template <auto Member> using ValueOf = typename MemberOf<decltype(Member)>::ValueType;
} // namespace LuaHandleDetail

// The one way to bind a callback member (of an object, a component, a composition record, or a
// record with a line of its own such as the options), as a property:
//     .property("OnMouseDown", &GetMemberHandle<&Spatial::OnMouseDown>,
//               &SetMemberValue<&Spatial::OnMouseDown>)
// Reading gives a handle on the owner's own member that keeps the owner's line: once the owner is
// gone a kept one raises the owner's error. Assigning copies the value into the member through the
// keeper's path (AssignedCallback): its Lua functions are kept anew with the owner's object (with
// none when the line names no object), and a function the engine made for itself is refused.
// Owner names the bound class where the member belongs to a base that luabind does not know
// (&GetMemberHandle<&FrameAnimation::OnFinish, SpriteAnimation>). def_readwrite and def_readonly of
// a callback member do not compile (LuaBinding.h).
template <auto Member, typename Owner = LuaHandleDetail::OwnerOf<Member>>
LuaHandle<LuaHandleDetail::ValueOf<Member>> GetMemberHandle(Owner& owner)
{
    return LuaHandle<LuaHandleDetail::ValueOf<Member>>(&(owner.*Member), LifelinePtr(owner.GetLifeline()));
}
template <auto Member, typename Owner = LuaHandleDetail::OwnerOf<Member>>
void SetMemberValue(Owner& owner, const AssignedCallback<LuaHandleDetail::ValueOf<Member>>& value)
{
    value.CopyTo(owner.*Member, FindScriptKeeper(*owner.GetLifeline()));
}

// Assigning a switch from a script ("a.pipes.update = b.pipes.update", "c.enabled = d.enabled")
// takes the source's value alone: its change callback belongs to (and captures) the source's owner.
inline void AssignSwitchValue(Switch& target, const Switch& source)
{
    target.Set(source.GetDefaultValue());
}

// Called once by the "Object" binder: reports a handle's error with its note alone.
void RegisterLuaHandleErrors();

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

// What a call from Lua holds of each object or component it gets through a handle, until the call
// (and the conversion of its result) is over: a script that the call runs may release the object
// or remove the component, but frees neither under the engine code still running. An object being
// destroyed is not held (its teardown is under way and keeps it until it is over).
class LuaCallHold
{
public:
    void Take(const Object& target);
    void Take(const Components::IComponent& target);
    void Take(const Switch&) {}

private:
    ObjectPtr object;
    boost::shared_ptr<Components::IComponent> component;
};

} // namespace Kavo

namespace luabind
{

// Pointers and references to objects, components and switches go to Lua as handles; from Lua
// they convert as luabind's own converters do (the handle checks its target on the way).
template <class T> struct default_converter<T*, typename std::enable_if<Kavo::IsLuaHandled<T>::value>::type>
{
    typedef boost::mpl::false_ is_native;
    typename detail::default_converter_generator<T*>::type inner;
    Kavo::LuaCallHold hold;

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
        decltype(auto) target = inner.apply(L, tag, index);
        if (target)
            hold.Take(*target);
        return target;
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
    Kavo::LuaCallHold hold;

    int consumed_args() const { return 1; }

    void apply(lua_State* L, T& target) { detail::make_instance(L, Kavo::MakeLuaHandle(&target)); }

    template <class Decorated> decltype(auto) apply(lua_State* L, Decorated tag, int index)
    {
        decltype(auto) target = inner.apply(L, tag, index);
        hold.Take(target);
        return target;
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
