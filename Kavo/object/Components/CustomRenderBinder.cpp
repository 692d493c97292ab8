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

// Reading a callback gives the component's own (a script's "Set" changes it); assigning copies.
boost::function<void()>& GetRenderFunction(CustomRender& component)
{
    return component.RenderFunction;
}
void SetRenderFunction(CustomRender& component, const boost::function<void()>& callback)
{
    component.RenderFunction = callback;
}
RectCallback& GetAABBFunction(CustomRender& component)
{
    return component.CustomGetAABB;
}
void SetAABBFunction(CustomRender& component, const RectCallback& callback)
{
    component.CustomGetAABB = callback;
}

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
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<CustomRender, Components::Render>("CustomRender")
            .property("Render", &GetRenderFunction, &SetRenderFunction)
            .property("CustomGetAABB", &GetAABBFunction, &SetAABBFunction)
    ]]];
}

} // namespace Kavo
