#pragma once

// Free functions for the binders of the frame animations: luabind knows each animation class by
// its own name only, so the members they share are bound through functions of that class (their
// "OnFinish": &GetMemberHandle<&FrameAnimation::OnFinish, T>, Kavo/object/LuaHandle.h).

#include "Kavo/object/Components/Update/FrameAnimation.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{
namespace FrameAnimationBinding
{

template <typename T> void SetIndexTo(T& animation, int target) { animation.SetIndexTo(target); }
template <typename T> void SetIndexBy(T& animation, int step) { animation.SetIndexBy(step); }
template <typename T> int GetIndex(const T& animation) { return animation.GetIndex(); }
template <typename T> void SetProgressTo(T& animation, float progress) { animation.SetProgressTo(progress); }
template <typename T> float GetDuration(const T& animation) { return animation.GetDuration(); }
template <typename T> void SetCyclic(T& animation, bool cyclic) { animation.SetCyclic(cyclic); }
template <typename T> bool IsCyclic(const T& animation) { return animation.IsCyclic(); }
template <typename T> void SetForward(T& animation, bool forward) { animation.SetForward(forward); }
template <typename T> bool IsForward(const T& animation) { return animation.IsForward(); }
template <typename T> void SetPingPong(T& animation, bool pingPong) { animation.SetPingPong(pingPong); }
template <typename T> bool IsPingPong(const T& animation) { return animation.IsPingPong(); }

} // namespace FrameAnimationBinding
} // namespace Kavo
