/*
 * Exposes Profile to Lua scripts, once per process through the static flag. The base class
 * DataDriven is named as a prerequisite because luabind needs it registered before a class derived
 * from it.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaConstruction.h"
#include "Kavo/application/Options.h"
#include "Kavo/application/Profile.h"

namespace Kavo
{

void BindProfile()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"DataDriven"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[
        class_<Profile, DataDriven>("Profile")
            .def("GetName", &Profile::GetName)
            .def("SetName", &Profile::SetName)
            .def("GetOptions", &Profile::GetOptions)
            .def("ResetProgress", &Profile::ResetProgress)
    ]];
    RefuseLuaConstruction(L, typeid(Profile), "use CreateProfile(name) of the profile manager");
}

} // namespace Kavo
