#include "Kavo/application/LuaCallback.h"
#include "Kavo/object/Components/CustomUpdate.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindCustomUpdate()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Update", "Application"});
    if (!L)
        return;
    using namespace luabind;
    using Components::CustomUpdate;
    // A handle on the component's own callback: a script calls "Set" or "Clear" on it.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<CustomUpdate, Components::Update>("CustomUpdate")
            .property("Update", &GetMemberHandle<&CustomUpdate::UpdateFunction>)
    ]]];
}

} // namespace Kavo
