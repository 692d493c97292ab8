#pragma once

// Engine callbacks (boost::function members) that scripts assign Lua functions to. A class
// exposes such a member as a property by reference, so a script's "Set" changes the engine's own
// member:
//     .def_readwrite("OnChange", &Options::OnChange)
// or, for a member behind an accessor, a getter returning a non-const reference.

#include "Kavo/application/LuaCall.h"

#include <boost/function.hpp>

namespace Kavo
{

// Fires a callback without arguments when something is assigned.
inline void CallIfSet(const boost::function<void()>& callback)
{
    if (!callback.empty())
        callback();
}

template <typename Signature> class LuaCallback;

// Calls a Lua function with the callback's arguments; a failure is reported and the engine goes on.
template <typename... Args> class LuaCallback<void(Args...)>
{
public:
    explicit LuaCallback(const luabind::object& function) : function(function) {}

    // The function may clear or replace the engine member that holds this callback, which
    // destroys this object during the call: the call works on its own copy.
    void operator()(Args... args) const
    {
        const luabind::object called = function;
        CallLuaFunction(called, args...);
    }

private:
    luabind::object function;
};

namespace LuaCallbackDetail
{

inline bool IsEmpty(const boost::function_base& callback) { return callback.empty(); }

// Setting nil clears the callback.
template <typename Signature> void Set(boost::function<Signature>& callback, const luabind::object& function)
{
    if (IsLuaAbsent(function))
        callback.clear();
    else
        callback = LuaCallback<Signature>(function);
}

template <typename Signature> void Clear(boost::function<Signature>& callback) { callback.clear(); }

} // namespace LuaCallbackDetail

// The Lua class of one callback signature: "Set", "Clear" and, from its base
// "boost_function_base", "IsEmpty". Scripts cannot construct it; they reach engine members.
template <typename Signature> luabind::scope RegisterCallback(const char* name)
{
    using Callback = boost::function<Signature>;
    return luabind::class_<Callback, boost::function_base>(name)
        .def("Set", &LuaCallbackDetail::Set<Signature>)
        .def("Clear", &LuaCallbackDetail::Clear<Signature>);
}

// "boost_function_base", the base of every callback class.
luabind::scope RegisterCallbackBase();

// "boost_function_void", which can also chain Lua functions with "Add".
luabind::scope RegisterVoidCallback();

} // namespace Kavo
