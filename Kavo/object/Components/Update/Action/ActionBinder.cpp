#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindAction()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IAction"});
    if (!L)
        return;
    using namespace luabind;
    using Components::Action;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Action, Components::IAction>("Action")
            // Read only: a handle on the action's own callback ("Set" changes what the action calls).
            .property("OnFinish", &GetMemberHandle<&Action::OnFinish>)
    ]]];
}

} // namespace Kavo
