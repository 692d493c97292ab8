/*
 * Offers PipesChanger to Lua through luabind, with its key setters and its duration.
 */
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/PipesChanger.h"

namespace Kavo
{

void BindPipesChanger()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // No constructor is bound, so scripts cannot make a changer by calling the class; Update and
    // Save stay on the C++ side.
    module(L)[namespace_("Kavo")[
        class_<PipesChanger>("PipesChanger")
            .def("SetUpdatePipeKey", &PipesChanger::SetUpdatePipeKey)
            .def("SetRenderPipeKey", &PipesChanger::SetRenderPipeKey)
            .def("SetInputPipeKey", &PipesChanger::SetInputPipeKey)
            .def("GetDuration", &PipesChanger::GetDuration)
    ]];
}

} // namespace Kavo
