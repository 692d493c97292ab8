#include "Kavo/application/LuaCall.h"

#include "Kavo/application/ScriptManager.h"

namespace Kavo
{

namespace LuaCallDetail
{

namespace
{

void ReportMessage(lua_State* L, const std::string& message)
{
    lua_pushlstring(L, message.data(), message.size());
    ScriptManager::GetInstance()->OnRunTimeError();
    lua_pop(L, 1);
}

} // namespace

ErrorFlagGuard::ErrorFlagGuard() : saved(ScriptManager::GetInstance()->HasReportedError()) {}

ErrorFlagGuard::~ErrorFlagGuard() { ScriptManager::GetInstance()->SetReportedError(saved); }

void HandleLuaError(const luabind::error& error)
{
    lua_State* L = error.state();
    if (lua_gettop(L) > 0)
        lua_pop(L, 1);
}

void ReportCastFailure(const std::string& what, const luabind::cast_failed& error)
{
    ReportMessage(error.state(), what + ": " + error.what());
}

void ReportException(const std::string& what, const std::exception& error)
{
    ReportMessage(ScriptManager::GetInstance()->GetLuaState(), what + ": " + error.what());
}

} // namespace LuaCallDetail

lua_State* GetScriptState() { return ScriptManager::GetInstance()->GetLuaState(); }

} // namespace Kavo
