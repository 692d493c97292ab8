#include "Kavo/object/Components/Input.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

// Scripts pass Input components to the game's focus functions; the class has no members of its
// own and no script constructor. DialogInput has no class: a dialog's component is an "Input".
void BindInput()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Components::Input, Components::IComponent>("Input")
    ]]];
}

} // namespace Kavo
