/*
 * Registers SpriteAnimation with Lua. Most entries are function templates from
 * FrameAnimationBinding instantiated for this class, under script names that speak of frames where
 * the C++ side speaks of an index; only the frame count has its own wrappers here.
 */
#include "Kavo/object/Components/Update/FrameAnimationBinding.h"
#include "Kavo/object/Components/Update/SpriteAnimation.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::SpriteAnimation;

int GetNFrames(const SpriteAnimation& animation) { return animation.GetNFrames(); }
// Changes the count alone: the current index is not wrapped again and the picture stays until a
// frame is next set.
void SetNFrames(SpriteAnimation& animation, int count) { animation.SetNFrames(count); }

} // namespace

// No script constructor: scripts add the component to an object by its type name (AddComponent),
// so that it belongs to the object it changes.
void BindSpriteAnimation()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Temporal"});
    if (!L)
        return;
    using namespace luabind;
    using namespace FrameAnimationBinding;
    // The script base is Temporal, not the direct C++ base FrameAnimation, so what scripts need
    // from FrameAnimation, OnFinish included, has to be listed here; the end-of-run flags are
    // inherited from Temporal's binding.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<SpriteAnimation, Components::Temporal>("SpriteAnimation")
            .def("SetFrameTo", &SetIndexTo<SpriteAnimation>)
            .def("SetFrameBy", &SetIndexBy<SpriteAnimation>)
            .def("GetFrame", &GetIndex<SpriteAnimation>)
            .def("GetNFrames", &GetNFrames)
            .def("SetNFrames", &SetNFrames)
            .def("SetProgressTo", &SetProgressTo<SpriteAnimation>)
            .def("GetDuration", &GetDuration<SpriteAnimation>)
            .def("SetCyclicMode", &SetCyclic<SpriteAnimation>)
            .def("GetCyclicMode", &IsCyclic<SpriteAnimation>)
            .def("SetForwardMode", &SetForward<SpriteAnimation>)
            .def("GetForwardMode", &IsForward<SpriteAnimation>)
            .def("SetPingPongMode", &SetPingPong<SpriteAnimation>)
            .def("GetPingPongMode", &IsPingPong<SpriteAnimation>)
            .property("OnFinish", &GetMemberHandle<&Components::FrameAnimation::OnFinish, SpriteAnimation>,
                      &SetMemberValue<&Components::FrameAnimation::OnFinish, SpriteAnimation>)
    ]]];
}

} // namespace Kavo
