/*
 * Registers ChildPipesChanger with luabind under its IChanger base and adds no methods of its own,
 * so scripts get only what the bases offer.
 */
#include "Kavo/object/Components/Update/ChildPipesChanger.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindChildPipesChanger()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IChanger"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Components::ChildPipesChanger, Components::IChanger>("ChildPipesChanger")
    ]]];
}

} // namespace Kavo
