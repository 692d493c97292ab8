/*
 * Registers IChanger with luabind as a bare class under Temporal, giving the concrete changers a
 * base to name; Reset is not bound here.
 */
#include "Kavo/object/Components/Update/IChanger.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindIChanger()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Temporal"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Components::IChanger, Components::Temporal>("IChanger")
    ]]];
}

} // namespace Kavo
