#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::IComponent;

// Reading gives the component's own switch; assigning copies a switch's value into it.
Switch& GetEnabled(IComponent& component)
{
    component.enabled.SetOwnerObject(&component.GetObject());
    return component.enabled;
}
void SetEnabled(IComponent& component, const Switch& value) { AssignSwitchValue(component.enabled, value); }

Object& GetOwner(IComponent& component) { return component.GetObject(); }

} // namespace

// Components reach Lua as handles (LuaHandle.h): a component of any class is passed as a pointer
// or reference and bound without a holder; after its object lets it go, its methods raise
// "<type> is not attached".
void BindIComponent()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Switch"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<IComponent>("IComponent")
            .property("enabled", &GetEnabled, &SetEnabled)
            .def("GetUsedmemory", &IComponent::GetUsedmemory)
            .def("GetObject", &GetOwner)
            .def("Remove", &IComponent::Remove)
    ]]];
}

} // namespace Kavo
