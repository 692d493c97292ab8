/*
 * Registers ChildAnimation with luabind, building its script methods from the
 * FrameAnimationBinding templates instantiated for this class. Each call from a script passes
 * through such a function to the FrameAnimation interface.
 */
#include "Kavo/object/Components/Update/ChildAnimation.h"
#include "Kavo/object/Components/Update/FrameAnimationBinding.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::ChildAnimation;
} // namespace

// No script constructor: scripts add the component to an object by its type name (AddComponent),
// so that it belongs to the object it changes.
void BindChildAnimation()
{
    // Static, so that the flag handed to BeginBinder outlives this call.
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Temporal"});
    if (!L)
        return;
    using namespace luabind;
    using namespace FrameAnimationBinding;
    // The base named here is Temporal, although the C++ class derives from it through
    // FrameAnimation. A new FrameAnimation method therefore needs both a wrapper template and an
    // entry here, and OnFinish names ChildAnimation as the second template argument.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<ChildAnimation, Components::Temporal>("ChildAnimation")
            .def("SetIndexTo", &SetIndexTo<ChildAnimation>)
            .def("SetIndexBy", &SetIndexBy<ChildAnimation>)
            .def("GetIndex", &GetIndex<ChildAnimation>)
            .def("SetProgressTo", &SetProgressTo<ChildAnimation>)
            .def("GetDuration", &GetDuration<ChildAnimation>)
            .def("SetCyclic", &SetCyclic<ChildAnimation>)
            .def("IsCyclic", &IsCyclic<ChildAnimation>)
            .def("SetForward", &SetForward<ChildAnimation>)
            .def("IsForward", &IsForward<ChildAnimation>)
            .def("SetPingPong", &SetPingPong<ChildAnimation>)
            .def("IsPingPong", &IsPingPong<ChildAnimation>)
            .property("OnFinish", &GetMemberHandle<&Components::FrameAnimation::OnFinish, ChildAnimation>,
                      &SetMemberValue<&Components::FrameAnimation::OnFinish, ChildAnimation>)
    ]]];
}

} // namespace Kavo
