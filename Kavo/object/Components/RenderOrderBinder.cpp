/*
 * Gives scripts SetAbove as the one method bound here; the target and the followers stay on the
 * C++ side.
 */
#include "Kavo/object/Components/RenderOrder.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindRenderOrder()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    using Components::RenderOrder;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<RenderOrder, Components::IComponent>("RenderOrder")
            .def("SetAbove", &RenderOrder::SetAbove)
    ]]];
}

} // namespace Kavo
