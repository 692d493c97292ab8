#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

void Set(Switch& target, bool value) { target.Set(value); }

// Sets the script's listener, which runs beside the switch's own change callback. The callback is
// copied through the keeper's path (a function the engine made for itself is refused): its Lua
// functions are kept with the object the switch belongs to, by themselves for a script's own switch.
void SetOnChange(Switch& target, const AssignedCallback<Switch::Callback>& callback)
{
    Switch::Callback copy;
    callback.CopyTo(copy, FindScriptKeeper(*target.GetLifeline()));
    target.SetListener(copy);
}

} // namespace

void BindSwitch()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    RegisterLuaHandleErrors();
    using namespace luabind;
    // A script's own switch is a value; an engine switch ("enabled", "pipes.update") is a handle.
    // "Lock" gives the script a holder that keeps the lock until it is collected.
    module(L)[
        class_<Switch>("Switch")
            .def(constructor<>())
            .def(constructor<bool>())
            .def("Lock", &Switch::Lock)
            .def("GetDefaultValue", &Switch::GetDefaultValue)
            .def("Set", &Set)
            .def("Get", &Switch::Get)
            .def("SetOnChange", &SetOnChange)
            .scope[class_<Switch::LockHolder>("LockHolder")]
    ];
}

} // namespace Kavo
