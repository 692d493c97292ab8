/*
 * Registers IAction with Lua under Update, giving scripts only the delay's setter and getter.
 */
#include "Kavo/object/Components/Update/Action/IAction.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindIAction()
{
    static bool done = false;
    // Update is named because luabind needs the base class registered first.
    lua_State* L = BeginBinder(done, {"Update"});
    if (!L)
        return;
    using namespace luabind;
    using Components::IAction;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<IAction, Components::Update>("IAction")
            .def("SetDelay", &IAction::SetDelay)
            .def("GetDelay", &IAction::GetDelay)
    ]]];
}

} // namespace Kavo
