#include "Kavo/object/Components/Polygon.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

// The component's own polygon ("AddPoint" changes the hit area), as a handle that raises an error
// once the component is gone.
LuaHandle<Kavo::Polygon> GetPolygon(Components::Polygon& component)
{
    return LuaHandle<Kavo::Polygon>(&component.Get(), component.GetLifeline());
}

} // namespace

void BindPolygonComponent()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Spatial", "Polygon"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Components::Polygon, Components::Spatial>("Polygon")
            .def("Get", &GetPolygon)
    ]]];
}

} // namespace Kavo
