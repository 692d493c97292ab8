/*
 * Gives engine code named access to one Lua table. Reads go through GetLuaField, and the typed
 * getters pass the result to FieldAs, which converts it or throws. On destruction the table's own
 * handler runs first and a collection is requested last.
 */
#include "Kavo/application/ScriptProxy.h"

#include "Kavo/application/ScriptManager.h"

namespace Kavo
{

ScriptProxy::ScriptProxy(const luabind::object& table, LuaKeeper* keeper) : table(table, keeper) {}

ScriptProxy::~ScriptProxy()
{
    // The check keeps a table without the handler from being called; the member table still holds
    // its value here, since members are destroyed after this body.
    if (HasFunction("Deinit"))
        CallMethod("Deinit");
    ScriptManager::GetInstance()->RequestGarbageCollection();
}

luabind::object ScriptProxy::Get(const std::string& name) const { return GetLuaField(GetTable(), name); }

bool ScriptProxy::Has(const std::string& name) const { return !IsLuaAbsent(Get(name)); }

bool ScriptProxy::HasFunction(const std::string& name) const { return IsLuaFunction(GetTable(), name); }

namespace
{

// A proxy made on an empty object reads no fields: its reads fail as reads of nil do.
template <typename T> T FieldAs(const luabind::object& field)
{
    // Without an interpreter there is no Lua state to convert from, so the exception takes the
    // script state instead.
    if (!field.interpreter())
        throw luabind::cast_failed(GetScriptState(), typeid(T));
    return luabind::object_cast<T>(field);
}

} // namespace

float ScriptProxy::GetNumber(const std::string& name) const { return FieldAs<float>(Get(name)); }

std::string ScriptProxy::GetString(const std::string& name) const { return FieldAs<std::string>(Get(name)); }

bool ScriptProxy::GetBool(const std::string& name) const { return FieldAs<bool>(Get(name)); }

} // namespace Kavo
