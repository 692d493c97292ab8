#pragma once

// What a script assigns to a callback property ("a.OnMouseDown = b.OnMouseDown",
// "opts.OnChange = show.OnFinish"): the setter of every callback property takes this type, and the
// only thing it can do with the value is copy it through the keeper's path (CopyTo). The Lua
// functions of the copy are kept anew with the object the target belongs to, never shared with the
// source's; a function the engine made for itself (ScriptMadeFunctions.h) and a standard dialog's
// action are refused with a Lua error. Bind callback members with GetMemberHandle/SetMemberValue
// (Kavo/object/LuaHandle.h), which use it.

#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaKeeper.h"
#include "Kavo/application/ScriptMadeFunctions.h"

#include <boost/function.hpp>

namespace Kavo
{

template <typename Callback> class AssignedCallback
{
public:
    explicit AssignedCallback(const Callback& source) : source(&source) {}

    // keeper: that of the object whose part target is; null for a value with no object, whose
    // functions then keep registry references of their own. On a refusal target stays as it was.
    void CopyTo(Callback& target, LuaKeeper* keeper) const
    {
        Callback copy;
        {
            const KeepCopiesWith scope(keeper);
            copy = *source;
        }
        ScriptMadeFunctions::RefuseEngineMade(copy);
        target = std::move(copy);
    }

private:
    const Callback* source;
};

} // namespace Kavo

namespace luabind
{

// From Lua: a value of the callback's own class (a handle on another part's callback, or a copy).
template <class Callback> struct default_converter<Kavo::AssignedCallback<Callback>>
{
    typedef boost::mpl::false_ is_native;
    detail::const_ref_converter inner;

    int consumed_args() const { return 1; }

    template <class Decorated> Kavo::AssignedCallback<Callback> apply(lua_State* L, Decorated, int index)
    {
        return Kavo::AssignedCallback<Callback>(inner.apply(L, detail::by_const_reference<Callback>(), index));
    }
    template <class Decorated> int match(lua_State* L, Decorated, int index)
    {
        return inner.match(L, detail::by_const_reference<Callback>(), index);
    }
    template <class Decorated> void converter_postcall(lua_State*, Decorated, int) {}
};

template <class Callback>
struct default_converter<const Kavo::AssignedCallback<Callback>&> : default_converter<Kavo::AssignedCallback<Callback>>
{
};

namespace detail
{

// Signatures (overload errors, the binding rules test) show it as "assigned<callback class>".
template <class Callback> struct type_to_string<Kavo::AssignedCallback<Callback>>
{
    static void get(lua_State* L)
    {
        lua_pushliteral(L, "assigned<");
        type_to_string<Callback>::get(L);
        lua_pushliteral(L, ">");
        lua_concat(L, 3);
    }
};

} // namespace detail

} // namespace luabind
