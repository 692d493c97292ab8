/*
 * Pushes shared objects to Lua as owning handles, and holds call targets while a call from Lua
 * uses them. A push looks up the Lua class, builds the holder in the new instance's storage, then
 * ties the object's keeper to it. Handle errors reach Lua as plain strings.
 */
#include "Kavo/object/LuaHandle.h"

#include "Kavo/object/ObjectLuaKeeper.h"

#include <luabind/exception_handler.hpp>

#include <stdexcept>

namespace Kavo
{

namespace
{

void PushHandleError(lua_State* L, const LuaHandleError& error)
{
    lua_pushstring(L, error.what());
}

} // namespace

LuaObjectOwner::LuaObjectOwner(Object& target)
    : target(&target), share(GetLuaShare(target)), line(target.GetLifeline())
{
}

// luabind's make_instance, with the class of the pointer passed given by its type.
void PushLuaOwner(lua_State* L, const ObjectPtr& object, const std::type_info& passedAs)
{
    using namespace luabind::detail;
    Object* target = object.get();
    lua_rawgetp(L, LUA_REGISTRYINDEX, &classid_map_tag);
    class_id_map& ids = *static_cast<class_id_map*>(lua_touserdata(L, -1));
    lua_rawgetp(L, LUA_REGISTRYINDEX, &class_map_tag);
    const class_map& classes = *static_cast<const class_map*>(lua_touserdata(L, -1));
    // The registry still refers to both maps, so the references stay good after the pop.
    lua_pop(L, 2);
    const class_id dynamicId = ids.get_local(typeid(*target));
    class_rep* cls = classes.get(dynamicId);
    if (!cls)
        cls = classes.get(ids.get_local(passedAs));
    if (!cls)
        throw std::runtime_error("Trying to use unregistered class");
    object_rep* instance = push_new_instance(L, cls);
    using Holder = pointer_holder<LuaObjectOwner>;
    void* storage = instance->allocate(sizeof(Holder));
    try
    {
        new (storage) Holder(LuaObjectOwner(*target), dynamicId, dynamic_cast<void*>(target));
    }
    catch (...)
    {
        // No holder exists yet, so only the raw storage goes back and the unfinished instance
        // leaves the stack.
        instance->deallocate(storage);
        lua_pop(L, 1);
        throw;
    }
    instance->set_instance(static_cast<Holder*>(storage));
    target->GetLuaKeeper().ReferToToken(L);
}

void LuaCallHold::Take(const Object& target)
{
    object = const_cast<Object&>(target).LockSelf();
}

void LuaCallHold::Take(const Components::IComponent& target)
{
    auto& held = const_cast<Components::IComponent&>(target);
    // Members are destroyed in reverse order, so the component's share is released before its
    // object's.
    object = held.GetObject().LockSelf();
    component = held.LockSelf();
}

void RegisterLuaHandleErrors()
{
    static bool registered = false;
    if (registered)
        return;
    // Set first, so a repeated call adds no second handler.
    registered = true;
    luabind::register_exception_handler<LuaHandleError>(&PushHandleError);
}

} // namespace Kavo
