#pragma once

#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaKeeper.h"

#include <string>

namespace Kavo
{

// The engine's handle on a script object (a Lua table): reads its fields and calls its handlers
// by name. Calls go through the Lua call helper, so a failing handler is reported and the engine
// goes on with the caller's fallback.
class ScriptProxy
{
public:
    // The table is kept with the keeper (the object whose script it is, LuaKeeper.h), or by itself.
    explicit ScriptProxy(const luabind::object& table, LuaKeeper* keeper = nullptr);
    ScriptProxy(const ScriptProxy&) = delete;
    ScriptProxy& operator=(const ScriptProxy&) = delete;
    // Calls the table's "Deinit" when it has one and asks for a garbage collection at the next
    // safe point (the proxy may be released by the collector itself).
    virtual ~ScriptProxy();

    const luabind::object& GetTable() const { return table.Get(); }

    luabind::object Get(const std::string& name) const;
    bool Has(const std::string& name) const;
    bool HasFunction(const std::string& name) const;

    // luabind's conversion: a field of another type throws luabind::cast_failed (a Lua error
    // when called from Lua).
    float GetNumber(const std::string& name) const;
    std::string GetString(const std::string& name) const;
    bool GetBool(const std::string& name) const;

    template <typename... Args> void CallMethod(const std::string& name, const Args&... args) const
    {
        CallLuaMethod(GetTable(), name, args...);
    }

    template <typename Result, typename... Args>
    Result CallMethodOr(Result fallback, const std::string& name, const Args&... args) const
    {
        return CallLuaMethodOr(std::move(fallback), GetTable(), name, args...);
    }

private:
    KeptLuaValue table;
};

} // namespace Kavo
