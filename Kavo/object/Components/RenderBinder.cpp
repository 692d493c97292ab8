/*
 * Registers Render with luabind as an abstract base for scripts: no constructor is bound, and of
 * its own methods only the clipping flag's setter and getter.
 */
#include "Kavo/object/Components/Render.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindRender()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Spatial"});
    if (!L)
        return;
    using namespace luabind;
    using Components::Render;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Render, Components::Spatial>("Render")
            .def("SetClippingIgnore", &Render::SetClippingIgnore)
            .def("GetClippingIgnore", &Render::GetClippingIgnore)
    ]]];
}

} // namespace Kavo
