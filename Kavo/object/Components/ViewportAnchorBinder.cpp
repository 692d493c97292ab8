/*
 * Registers ViewportAnchor with Lua as a class derived from IComponent, so that scripts can read
 * and set the snap target. Writing goes straight to the member function, while reading goes
 * through a wrapper that returns by value.
 */
#include "Kavo/object/Components/ViewportAnchor.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

// A copy: scripts do not keep references into a component.
Vector GetSnapTarget(const Components::ViewportAnchor& anchor) { return anchor.GetSnapTarget(); }

} // namespace

void BindViewportAnchor()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    using Components::ViewportAnchor;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<ViewportAnchor, Components::IComponent>("ViewportAnchor")
            .def("GetSnapTarget", &GetSnapTarget)
            .def("SetSnapTarget", &ViewportAnchor::SetSnapTarget)
    ]]];
}

} // namespace Kavo
