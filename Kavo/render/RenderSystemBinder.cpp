/*
 * Registers the render system and the viewport layout constants with Lua through luabind, both in
 * the Kavo namespace. Each binder keeps its own static flag and asks BeginBinder for the Lua
 * state; a null state ends it before anything is registered.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/render/RenderSystem.h"

namespace Kavo
{

namespace
{

// Copies: the modes are members of the render system, which scripts must not outlive.
VideoMode GetCurrentVideoMode(const RenderSystem& system) { return system.GetCurrentVideoMode(); }
VideoMode GetDesiredVideoMode(const RenderSystem& system) { return system.GetDesiredVideoMode(); }

} // namespace

void BindRenderSystem()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"VideoMode"});
    if (!L)
        return;
    using namespace luabind;
    // luabind passes the object as the first argument of a free function, so the two copying
    // getters are called from scripts like ordinary methods.
    module(L)[namespace_("Kavo")[
        class_<RenderSystem>("RenderSystem")
            .def("GetCurrentVideoMode", &GetCurrentVideoMode)
            .def("GetDesiredVideoMode", &GetDesiredVideoMode)
            .def("IsFullscreen", &RenderSystem::IsFullscreen)
            .def("IsVSync", &RenderSystem::IsVSync)
            .def("SetVideoMode", &RenderSystem::SetVideoMode)
    ]];
}

void BindRenderTypes()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // The constants hang on the class, so a script writes Kavo.ViewportLayout.Fit.
    module(L)[namespace_("Kavo")[
        class_<ViewportLayoutEnum>("ViewportLayout")
            .enum_("Type")[
                value("Fit", ViewportLayout::Fit),
                value("Fill", ViewportLayout::Fill),
                value("Stretch", ViewportLayout::Stretch)
            ]
    ]];
}

} // namespace Kavo
