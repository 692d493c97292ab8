#include "Kavo/application/ScriptProxy.h"

#include "Kavo/application/ScriptManager.h"

namespace Kavo
{

ScriptProxy::ScriptProxy(const luabind::object& table) : table(table) {}

ScriptProxy::~ScriptProxy()
{
    if (HasFunction("Deinit"))
        CallMethod("Deinit");
    ScriptManager::GetInstance()->RequestGarbageCollection();
}

luabind::object ScriptProxy::Get(const std::string& name) const { return GetLuaField(table, name); }

bool ScriptProxy::Has(const std::string& name) const { return luabind::type(Get(name)) != LUA_TNIL; }

bool ScriptProxy::HasFunction(const std::string& name) const { return IsLuaFunction(table, name); }

float ScriptProxy::GetNumber(const std::string& name) const { return luabind::object_cast<float>(Get(name)); }

std::string ScriptProxy::GetString(const std::string& name) const
{
    return luabind::object_cast<std::string>(Get(name));
}

bool ScriptProxy::GetBool(const std::string& name) const { return luabind::object_cast<bool>(Get(name)); }

} // namespace Kavo
