/*
 * Makes the spatial base class known to Lua, so that scripts can use the size, the test-point flag
 * and the six mouse callbacks of whatever component derives from it. No constructor is registered,
 * as the class is abstract.
 */
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindSpatial()
{
    static bool done = false;
    // The base class is named here because luabind needs it registered before a class that derives
    // from it.
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    using Components::Spatial;
    // Reading a callback gives a handle on the component's own (a script's "Set" changes it);
    // assigning copies.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Spatial, Components::IComponent>("Spatial")
            .def("SetTestPointIgnore", &Spatial::SetTestPointIgnore)
            .def("GetTestPointIgnore", &Spatial::GetTestPointIgnore)
            .def("GetSize", &Spatial::GetSize)
            .def("GetAABB", &Spatial::GetAABB)
            .property("OnMouseEnter", &GetMemberHandle<&Spatial::OnMouseEnter>,
                      &SetMemberValue<&Spatial::OnMouseEnter>)
            .property("OnMouseLeave", &GetMemberHandle<&Spatial::OnMouseLeave>,
                      &SetMemberValue<&Spatial::OnMouseLeave>)
            .property("OnMouseDown", &GetMemberHandle<&Spatial::OnMouseDown>,
                      &SetMemberValue<&Spatial::OnMouseDown>)
            .property("OnMouseUp", &GetMemberHandle<&Spatial::OnMouseUp>,
                      &SetMemberValue<&Spatial::OnMouseUp>)
            .property("OnMouseWheel", &GetMemberHandle<&Spatial::OnMouseWheel>,
                      &SetMemberValue<&Spatial::OnMouseWheel>)
            .property("OnMouseMove", &GetMemberHandle<&Spatial::OnMouseMove>,
                      &SetMemberValue<&Spatial::OnMouseMove>)
    ]]];
}

} // namespace Kavo
