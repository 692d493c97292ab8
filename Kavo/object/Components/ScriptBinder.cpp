#include "Kavo/object/Components/Script.h"
#include "Kavo/object/LuaHandle.h"

#include <stdexcept>

namespace Kavo
{

namespace
{

using Components::Script;

// A class that cannot be instantiated was reported already; the calling script gets a Lua error.
void SetHandlerFromClass(Script& script, const std::string& className, const std::string& path)
{
    if (!script.SetHandler(className, path))
        throw std::runtime_error("SetHandler: no instance of class \"" + className + "\"");
}

void SetHandlerFromGlobalClass(Script& script, const std::string& className)
{
    SetHandlerFromClass(script, className, std::string());
}

void SetHandlerInstance(Script& script, const luabind::object& instance)
{
    script.SetHandler(instance);
}

} // namespace

// The global class "Script" (not inside "Kavo"); no script constructor: scripts reach it through
// an object's "GetScript".
void BindScript()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Script, Components::IComponent>("Script")
            .def("SetHandler", &SetHandlerFromClass)
            .def("SetHandler", &SetHandlerFromGlobalClass)
            .def("SetHandler", &SetHandlerInstance)
            .def("GetHandler", &Script::GetHandler)
            .def("Has", &Script::Has)
            .def("Get", &Script::Get)
            .def("GetNumber", &Script::GetNumber)
            .def("GetString", &Script::GetString)
            .def("GetBool", &Script::GetBool)
    ];
}

} // namespace Kavo
