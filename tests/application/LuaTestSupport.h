#pragma once

#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/ScriptManager.h"

#include <string>
#include <vector>

namespace KavoTest
{

// Collects the error reports of the script host while it lives.
class LuaErrors
{
public:
    LuaErrors()
    {
        Kavo::ScriptManager::GetInstance()->SetErrorSink(
            [this](const std::vector<std::string>& lines) { reports.push_back(lines); });
    }
    ~LuaErrors() { Kavo::ScriptManager::GetInstance()->SetErrorSink(nullptr); }

    std::size_t Count() const { return reports.size(); }
    // The first line of report i: "Lua run-time error: " and the message.
    std::string Line(std::size_t i = 0) const { return i < reports.size() ? reports[i].front() : std::string(); }
    const std::vector<std::string>& Report(std::size_t i) const { return reports.at(i); }
    // True when a line of report i (message or traceback) holds the fragment.
    bool Mentions(std::size_t i, const std::string& fragment) const
    {
        for (const std::string& line : Report(i))
            if (line.find(fragment) != std::string::npos)
                return true;
        return false;
    }

private:
    std::vector<std::vector<std::string>> reports;
};

inline lua_State* Lua() { return Kavo::ScriptManager::GetInstance()->GetLuaState(); }

inline void RunLua(const std::string& text) { Kavo::ScriptManager::GetInstance()->RunString(text); }

// Evaluates a Lua expression.
template <typename T> T Eval(const std::string& expression)
{
    RunLua("__test_result = " + expression);
    return luabind::object_cast<T>(luabind::globals(Lua())["__test_result"]);
}

} // namespace KavoTest
