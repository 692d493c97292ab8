/*
 * Registers the log class, GetLog and the free functions with Lua. LogText and LogNumber share the
 * script name Log, and luabind picks one by the argument's type.
 */
#include "Kavo/application/Log.h"
#include "Kavo/application/LuaBinding.h"

namespace Kavo
{

namespace
{

void LogText(const std::string& text) { WriteLuaRow(text); }
void LogNumber(float number) { WriteLuaRow(ToString(number)); }
// Takes the text and discards it, so a script's LogDebug call writes no row.
void LogDebug(const std::string&) {}

} // namespace

void BindLog()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Log>("LogClass")
            .def("WriteError", &Log::WriteError)
            .def("WriteWarning", &Log::WriteWarning)
            .def("WriteDebug", &Log::WriteDebug)
            .def("WriteInfo", &Log::WriteInfo)
            .def("Start", &Log::Start)
            .def("WriteRow", &Log::WriteRow),
        def("GetLog", &GetLog),
        def("Log", &LogText),
        def("Log", &LogNumber),
        def("LogDebug", &LogDebug)
    ];
}

} // namespace Kavo
