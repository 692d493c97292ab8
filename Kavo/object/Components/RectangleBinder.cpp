#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

// A copy: scripts do not keep references into a component.
Rect GetRect(const Components::Rectangle& rectangle) { return rectangle.Get(); }

} // namespace

void BindRectangle()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Spatial"});
    if (!L)
        return;
    using namespace luabind;
    using Components::Rectangle;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Rectangle, Components::Spatial>("Rectangle")
            .def("Get", &GetRect)
            .def("Set", &Rectangle::Set)
    ]]];
}

} // namespace Kavo
