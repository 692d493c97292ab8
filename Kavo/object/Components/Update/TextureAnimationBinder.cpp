/*
 * Makes texture animations available to Lua as a class derived from the Temporal binding. Script
 * calls go to free functions, mostly FrameAnimationBinding templates instantiated for this
 * component type, and OnFinish becomes a property with a getter and a setter of its own. A null
 * state from BeginBinder ends the function before anything is registered.
 */
#include "Kavo/object/Components/Update/TextureAnimation.h"
#include "Kavo/object/Components/Update/FrameAnimationBinding.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::TextureAnimation;

// luabind passes the component as the first argument of a free function, so scripts call this
// wrapper as a method.
int GetFramesCount(const TextureAnimation& animation) { return animation.GetFramesCount(); }

} // namespace

// No script constructor: scripts add the component to an object by its type name (AddComponent),
// so that it belongs to the object it changes.
void BindTextureAnimation()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Temporal"});
    if (!L)
        return;
    using namespace luabind;
    using namespace FrameAnimationBinding;
    // OnFinish is named through FrameAnimation, so the accessors take TextureAnimation as a second
    // template argument to match the class being registered.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<TextureAnimation, Components::Temporal>("TextureAnimation")
            .def("SetIndexTo", &SetIndexTo<TextureAnimation>)
            .def("SetIndexBy", &SetIndexBy<TextureAnimation>)
            .def("GetIndex", &GetIndex<TextureAnimation>)
            .def("GetFramesCount", &GetFramesCount)
            .def("SetProgressTo", &SetProgressTo<TextureAnimation>)
            .def("GetDuration", &GetDuration<TextureAnimation>)
            .def("SetCyclic", &SetCyclic<TextureAnimation>)
            .def("IsCyclic", &IsCyclic<TextureAnimation>)
            .def("SetForward", &SetForward<TextureAnimation>)
            .def("IsForward", &IsForward<TextureAnimation>)
            .def("SetPingPong", &SetPingPong<TextureAnimation>)
            .def("IsPingPong", &IsPingPong<TextureAnimation>)
            .property("OnFinish", &GetMemberHandle<&Components::FrameAnimation::OnFinish, TextureAnimation>,
                      &SetMemberValue<&Components::FrameAnimation::OnFinish, TextureAnimation>)
    ]]];
}

} // namespace Kavo
