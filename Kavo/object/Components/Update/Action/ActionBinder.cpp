#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

// The action's own callback: a script's "Set" changes what the action calls. The handle raises a
// Lua error once the action has left its object.
LuaHandle<Components::Action::Callback> GetOnFinish(Components::Action& action)
{
    return LuaHandle<Components::Action::Callback>(&action.OnFinish, action.GetLifeline());
}

} // namespace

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
            .property("OnFinish", &GetOnFinish)
    ]]];
}

} // namespace Kavo
