#pragma once

// Engine callbacks (boost::function members) that scripts assign Lua functions to. A class
// exposes such a member as a property through its owner's lifeline, so a script's "Set" changes
// the engine's own member and the function is kept with the owner's object (LuaKeeper.h):
//     LuaHandle<Callback>(&component.OnFinish, component.GetLifeline())
// A member reached another way (a plain reference) keeps its function by itself.

#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaKeeper.h"
#include "Kavo/application/ScriptMadeFunctions.h"
#include "Kavo/object/LuaHandle.h"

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

// Calls a Lua function with the callback's arguments; a failure is reported and the engine goes
// on (a callback with a result gives R() then). The function is kept with the keeper given (the
// object whose part stores the callback), or by itself without one; copies share it, except those
// made for another object (KeepCopiesWith), which keep it with that object.
template <typename R, typename... Args> class LuaCallback<R(Args...)>
{
public:
    explicit LuaCallback(const luabind::object& function, LuaKeeper* keeper = nullptr)
        : function(function, keeper)
    {
        ScriptMadeFunctions::RegisterOnFirstUse<LuaCallback>();
    }

    // The function may clear or replace the engine member that holds this callback, which
    // destroys this object during the call: the call works on its own copy.
    R operator()(Args... args) const
    {
        const luabind::object called = function.Get();
        return Call(called, args...);
    }

    const KeptLuaValuePtr& GetKept() const { return function.GetKept(); }

private:
    template <typename Result = R>
    static typename std::enable_if<std::is_void<Result>::value>::type Call(const luabind::object& called, Args... args)
    {
        CallLuaFunction(called, args...);
    }
    template <typename Result = R>
    static typename std::enable_if<!std::is_void<Result>::value, Result>::type Call(const luabind::object& called,
                                                                                     Args... args)
    {
        return CallLuaFunctionOr(Result(), called, args...);
    }

    KeptLuaValueRef function;
};

namespace LuaCallbackDetail
{

inline bool IsEmpty(const boost::function_base& callback) { return callback.empty(); }

// The engine member a script's callback object stands for, and the keeper of the object it
// belongs to: a handle on the member names its owner through its lifeline (a cut one raises the
// handle's error); a plain reference names none.
template <typename Signature>
boost::function<Signature>& FindCallback(const luabind::object& self, LuaKeeper*& keeper)
{
    using Callback = boost::function<Signature>;
    keeper = nullptr;
    if (boost::optional<LuaHandle<Callback>*> handle = luabind::object_cast_nothrow<LuaHandle<Callback>*>(self))
    {
        Callback* callback = (*handle)->Get();
        keeper = FindScriptKeeper(*(*handle)->GetLine());
        return *callback;
    }
    return *luabind::object_cast<Callback*>(self);
}

// Setting nil clears the callback.
template <typename Signature> void Set(const luabind::object& self, const luabind::object& function)
{
    LuaKeeper* keeper = nullptr;
    boost::function<Signature>& callback = FindCallback<Signature>(self, keeper);
    if (IsLuaAbsent(function))
        callback.clear();
    else
        callback = LuaCallback<Signature>(function, keeper);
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
