/*
 * Turns a Lua function into a delayed call by adding an Action component to the object under a
 * name that is not yet taken.
 */
#include "Kavo/object/DelayedAction.h"

#include "Kavo/application/LuaCallback.h"
#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/ObjectLuaKeeper.h"

#include <string>

namespace Kavo
{

Components::Action* AddAction(Object& object, float delay, const luabind::object& function)
{
    std::string name;
    for (unsigned number = 0;; ++number)
    {
        // With DelayedAction0 and DelayedAction2 present the search stops at DelayedAction1, so
        // freed numbers are used again.
        name = "DelayedAction" + std::to_string(number);
        if (!object.HasComponent(name))
            break;
    }
    Components::Action* action = Components::AddAction(object, name, "Object script interface: AddAction",
                                                       LuaCallback<void()>(function, &object.GetLuaKeeper()), delay);
    if (action)
        object.SetIgnoreOnPush(action, true);
    return action;
}

} // namespace Kavo
