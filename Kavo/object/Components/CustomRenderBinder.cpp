#include "Kavo/application/LuaCallback.h"
#include "Kavo/application/Rect.h"
#include "Kavo/object/Components/CustomRender.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::CustomRender;
using RectCallback = boost::function<Rect()>;

} // namespace

void BindCustomRender()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Render", "Application", "Rect"});
    if (!L)
        return;
    using namespace luabind;
    // A Lua function that answers a Rect; any other answer is reported and reads as the all-zero Rect.
    module(L)[class_<RectCallback, boost::function_base>("boost_function_Rect")
                  .def("Set", &LuaCallbackDetail::Set<Rect()>)
                  .def("Clear", &LuaCallbackDetail::Clear<Rect()>)];
    // Reading a callback gives a handle on the component's own (a script's "Set" changes it);
    // assigning copies.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<CustomRender, Components::Render>("CustomRender")
            .property("Render", &GetMemberHandle<&CustomRender::RenderFunction>,
                      &SetMemberValue<&CustomRender::RenderFunction>)
            .property("CustomGetAABB", &GetMemberHandle<&CustomRender::CustomGetAABB>,
                      &SetMemberValue<&CustomRender::CustomGetAABB>)
    ]]];
}

} // namespace Kavo
