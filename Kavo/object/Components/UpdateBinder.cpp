/*
 * Registers the Update component with Lua, binding its period, rate, speed and total time methods
 * directly to the class.
 */
#include "Kavo/object/Components/Update.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindUpdate()
{
    static bool done = false;
    // luabind must know a base class before a class derived from it is registered, so IComponent
    // is named as the prerequisite.
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    using Components::Update;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Update, Components::IComponent>("Update")
            .def("SetUpdatePeriod", &Update::SetUpdatePeriod)
            .def("SetFPS", &Update::SetFPS)
            .def("GetUpdatePeriod", &Update::GetUpdatePeriod)
            .def("GetFPS", &Update::GetFPS)
            .def("GetSpeedMultiplier", &Update::GetSpeedMultiplier)
            .def("SetSpeedMultiplier", &Update::SetSpeedMultiplier)
            .def("GetTotalUpdateTime", &Update::GetTotalUpdateTime)
    ]]];
}

} // namespace Kavo
