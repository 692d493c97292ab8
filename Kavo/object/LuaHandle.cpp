#include "Kavo/object/LuaHandle.h"

#include <luabind/exception_handler.hpp>

namespace Kavo
{

namespace
{

void PushHandleError(lua_State* L, const LuaHandleError& error)
{
    lua_pushstring(L, error.what());
}

} // namespace

void LuaCallHold::Take(const Object& target)
{
    object = const_cast<Object&>(target).LockSelf();
}

void LuaCallHold::Take(const Components::IComponent& target)
{
    auto& held = const_cast<Components::IComponent&>(target);
    object = held.GetObject().LockSelf();
    component = held.LockSelf();
}

void RegisterLuaHandleErrors()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    luabind::register_exception_handler<LuaHandleError>(&PushHandleError);
}

} // namespace Kavo
