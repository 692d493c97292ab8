#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

// Scripts reach a ChildControl through "GetChildControl" and "GetParentController"; the class has
// no members of its own: an object's script hears its events by the handler names.
void BindChildControl()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Components::ChildControl, Components::IComponent>("ChildControl")
    ]]];
}

} // namespace Kavo
