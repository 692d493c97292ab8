/*
 * Registers ScriptProxy as a Lua class held by boost::shared_ptr, so script-made proxies live
 * until their last holder lets go. The bound constructor passes no keeper, and a null state ends
 * the binder early.
 */
#include "Kavo/application/ScriptProxy.h"

namespace Kavo
{

void BindScriptProxy()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<ScriptProxy, boost::shared_ptr<ScriptProxy>>("ScriptProxy")
            .def(constructor<const object&>())
            .def("Has", &ScriptProxy::Has)
            .def("Get", &ScriptProxy::Get)
            .def("GetNumber", &ScriptProxy::GetNumber)
            .def("GetString", &ScriptProxy::GetString)
            .def("GetBool", &ScriptProxy::GetBool)
    ];
}

} // namespace Kavo
