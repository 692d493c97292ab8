#include "Kavo/application/LuaCallback.h"
#include "Kavo/object/Components/CustomUpdate.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

// The component's own callback: a script calls "Set" or "Clear" on it.
boost::function<void(float)>& GetUpdateFunction(Components::CustomUpdate& component)
{
    return component.UpdateFunction;
}

} // namespace

void BindCustomUpdate()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Update", "Application"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Components::CustomUpdate, Components::Update>("CustomUpdate")
            .property("Update", &GetUpdateFunction)
    ]]];
}

} // namespace Kavo
