/*
 * Registers Temporal with Lua as a subclass of Update, which must be bound first, so that scripts
 * can read and set the two end-of-run flags on the component classes bound on top of it.
 */
#include "Kavo/object/Components/Update/Temporal.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindTemporal()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Update"});
    if (!L)
        return;
    using namespace luabind;
    using Components::Temporal;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Temporal, Components::Update>("Temporal")
            .def("SetRemoveOnFinish", &Temporal::SetRemoveOnFinish)
            .def("GetRemoveOnFinish", &Temporal::GetRemoveOnFinish)
            .def("SetDetachObjectOnFinish", &Temporal::SetDetachObjectOnFinish)
            .def("GetDetachObjectOnFinish", &Temporal::GetDetachObjectOnFinish)
    ]]];
}

} // namespace Kavo
