#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::Spatial;

// Reading a callback gives the component's own (a script's "Set" changes it); assigning copies.
template <typename Function, boost::function<Function> Spatial::*Member>
boost::function<Function>& GetCallback(Spatial& spatial)
{
    return spatial.*Member;
}
template <typename Function, boost::function<Function> Spatial::*Member>
void SetCallback(Spatial& spatial, const boost::function<Function>& callback)
{
    spatial.*Member = callback;
}

using PositionCallback = void(Vector);
using ButtonCallback = void(MouseButton::Type, Vector);
using WheelCallback = void(int);
using MoveCallback = void(Vector, Vector);

} // namespace

void BindSpatial()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Spatial, Components::IComponent>("Spatial")
            .def("SetTestPointIgnore", &Spatial::SetTestPointIgnore)
            .def("GetTestPointIgnore", &Spatial::GetTestPointIgnore)
            .def("GetSize", &Spatial::GetSize)
            .def("GetAABB", &Spatial::GetAABB)
            .property("OnMouseEnter", &GetCallback<PositionCallback, &Spatial::OnMouseEnter>,
                      &SetCallback<PositionCallback, &Spatial::OnMouseEnter>)
            .property("OnMouseLeave", &GetCallback<PositionCallback, &Spatial::OnMouseLeave>,
                      &SetCallback<PositionCallback, &Spatial::OnMouseLeave>)
            .property("OnMouseDown", &GetCallback<ButtonCallback, &Spatial::OnMouseDown>,
                      &SetCallback<ButtonCallback, &Spatial::OnMouseDown>)
            .property("OnMouseUp", &GetCallback<ButtonCallback, &Spatial::OnMouseUp>,
                      &SetCallback<ButtonCallback, &Spatial::OnMouseUp>)
            .property("OnMouseWheel", &GetCallback<WheelCallback, &Spatial::OnMouseWheel>,
                      &SetCallback<WheelCallback, &Spatial::OnMouseWheel>)
            .property("OnMouseMove", &GetCallback<MoveCallback, &Spatial::OnMouseMove>,
                      &SetCallback<MoveCallback, &Spatial::OnMouseMove>)
    ]]];
}

} // namespace Kavo
