#pragma once

#include "Kavo/application/LuaBinding.h"
#include "Kavo/object/Object.h"

namespace Kavo
{

namespace Components
{
class Action;
}

// A script's delayed call: an Action named "DelayedAction" + the first free number from 0 that
// calls the function once after the delay, removes itself when done and is never saved (a refused delay
// counts as 0). Null when the object takes no components.
Components::Action* AddAction(Object& object, float delay, const luabind::object& function);

} // namespace Kavo
