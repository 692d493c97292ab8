#include "Kavo/object/Components/Script.h"

#include "Kavo/application/ScriptProxy.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectMemory.h"

namespace Kavo
{
namespace Components
{

namespace
{

int SetFieldUnprotected(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

// table[name] = value through a protected call: the instance's __newindex may fail.
void SetFieldProtected(const luabind::object& table, const std::string& name, const luabind::object& value)
{
    lua_State* L = table.interpreter();
    if (!L)
        return;
    lua_pushcfunction(L, &SetFieldUnprotected);
    table.push(L);
    lua_pushlstring(L, name.data(), name.size());
    if (value.is_valid())
        value.push(L);
    else
        lua_pushnil(L);
    if (lua_pcall(L, 3, 0, 0) == LUA_OK)
        return;
    ScriptManager::GetInstance()->OnRunTimeError();
    lua_pop(L, 1);
}

} // namespace

Script::Script(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::Script);
}

Script::~Script() = default;

int Script::GetUsedmemory() const
{
    return GetBaseUsedMemory() + int(sizeof(instance)) + (instance ? int(sizeof(ScriptProxy)) : 0);
}

std::string Script::GetType() const
{
    return "Kavo::Components::Script";
}

void Script::SetHandler(const luabind::object& newInstance)
{
    std::unique_ptr<ScriptProxy> previous = std::move(instance);
    if (newInstance.is_valid())
        instance.reset(new ScriptProxy(newInstance));
}

luabind::object Script::GetHandler() const
{
    return instance ? instance->GetTable() : luabind::object();
}

bool Script::HasHandler(const std::string& name) const
{
    return instance && instance->HasFunction(name);
}

void Script::CallHandler(const std::string& name)
{
    if (HasHandler(name))
        instance->CallMethod(name);
}

void Script::CallHandler(const std::string& name, float value)
{
    if (HasHandler(name))
        instance->CallMethod(name, value);
}

void Script::CallHandler(const std::string& name, Object& object)
{
    if (HasHandler(name))
        instance->CallMethod(name, &object);
}

bool Script::BindObject()
{
    if (!instance)
        return false;
    const luabind::object& table = instance->GetTable();
    luabind::object current = GetLuaField(table, "o");
    if (current.is_valid() && luabind::type(current) != LUA_TNIL)
        return false;
    return ProtectedLuaCall("o", false,
                            [&]
                            {
                                SetFieldProtected(table, "o",
                                                  luabind::object(table.interpreter(), &GetObject()));
                                return true;
                            });
}

void Script::ReleaseObject()
{
    if (instance)
        SetFieldProtected(instance->GetTable(), "o", luabind::object());
}

} // namespace Components

void Object::InitScript()
{
    Components::Script* script = GetScript();
    if (!script || !script->BindObject())
        return;
    if (script->HasHandler("Init"))
        script->CallHandler("Init", *this);
}

} // namespace Kavo
