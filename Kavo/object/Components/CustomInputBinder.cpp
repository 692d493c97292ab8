#include "Kavo/application/InputEvent.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::CustomInput;
using EventCallback = CustomInput::EventCallback;

// A Lua function as the event callback: it receives the event and the handled flag and answers
// whether the event is handled. No answer (or a failure) is reported and leaves the flag as it was.
// The function is kept with the component's object (LuaKeeper.h).
class LuaEventCallback
{
public:
    LuaEventCallback(const luabind::object& function, LuaKeeper* keeper) : function(function, keeper)
    {
        ScriptMadeFunctions::RegisterOnFirstUse<LuaEventCallback>();
    }

    // The function may replace the callback that runs it, which destroys this object during the
    // call: the call works on its own copy.
    void operator()(const InputEvent& event, bool& handled) const
    {
        const luabind::object called = function.Get();
        handled = CallLuaFunctionOr(handled, called, event, handled);
    }

private:
    KeptLuaValueRef function;
};

void SetEventCallback(const luabind::object& self, const luabind::object& function)
{
    LuaKeeper* keeper = nullptr;
    EventCallback& callback = LuaCallbackDetail::FindCallback<void(const InputEvent&, bool&)>(self, keeper);
    if (IsLuaAbsent(function))
        callback.clear();
    else
        callback = LuaEventCallback(function, keeper);
}

void ClearEventCallback(EventCallback& callback)
{
    callback.clear();
}

} // namespace

// "CustomInput" with the property "OnEvent" (a handle on the component's own callback), whose Lua
// class "boost_function_void_InputEvent_bool" takes a function (event, handled) that answers true
// to claim the event.
void BindCustomInput()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Input", "InputEvent", "Application"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<EventCallback, boost::function_base>("boost_function_void_InputEvent_bool")
            .def("Set", &SetEventCallback)
            .def("Clear", &ClearEventCallback),
        namespace_("Kavo")[namespace_("Components")[
            class_<CustomInput, Components::Input>("CustomInput")
                .property("OnEvent", &GetMemberHandle<&CustomInput::OnEvent>,
                          &SetMemberValue<&CustomInput::OnEvent>)
        ]]
    ];
}

} // namespace Kavo
