/*
 * Lets scripts replace and read a clip rectangle. Since GetRect hands out a copy, a script that
 * edits the result must pass it to SetRect before the component changes.
 */
#include "Kavo/object/Components/RenderClipping.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

// A copy: scripts do not keep references into a component.
Rect GetRect(const Components::RenderClipping& clipping) { return clipping.GetRect(); }

} // namespace

void BindRenderClipping()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Spatial"});
    if (!L)
        return;
    using namespace luabind;
    using Components::RenderClipping;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<RenderClipping, Components::IComponent>("RenderClipping")
            .def("SetRect", &RenderClipping::SetRect)
            .def("GetRect", &GetRect)
    ]]];
}

} // namespace Kavo
