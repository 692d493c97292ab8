/*
 * Exposes the Video component to Lua and, through its GetClip, the Theora clip it plays. The clip
 * is given out as a handle tied to the component's lifeline instead of a bare pointer, because a
 * script can keep it in a variable for longer than the component exists. The clip class is
 * registered in the global scope and the component under Kavo.Components.
 */
#include "Kavo/object/Components/Update/Video.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/LuaHandle.h"
#include "platform/theoraplayer/TheoraVideoClip.h"

namespace Kavo
{

namespace
{

using Components::Video;

// The clip lives as long as its component stays on its object: the handle raises a Lua error
// afterwards. Nil for a video that could not be opened.
luabind::object GetClip(Video& video)
{
    lua_State* L = ScriptManager::GetInstance()->GetLuaState();
    if (!video.GetClip())
        return luabind::object();
    return luabind::object(L, LuaHandle<TheoraVideoClip>(video.GetClip(), video.GetLifeline()));
}

// These wrappers give luabind one plain signature per method, with the clip as the first argument.
float GetDuration(const TheoraVideoClip& clip) { return clip.getDuration(); }
float GetTimePosition(const TheoraVideoClip& clip) { return clip.getTimePosition(); }
// Restart and Play act on the clip alone: the component's switch keeps its state.
void Restart(TheoraVideoClip& clip) { clip.restart(); }
void Play(TheoraVideoClip& clip) { clip.play(); }
int GetWidth(const TheoraVideoClip& clip) { return clip.getWidth(); }
int GetHeight(const TheoraVideoClip& clip) { return clip.getHeight(); }

} // namespace

void BindVideo()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Temporal"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<TheoraVideoClip>("TheoraVideoClip")
            .def("getDuration", &GetDuration)
            .def("getTimePosition", &GetTimePosition)
            .def("restart", &Restart)
            .def("play", &Play)
            .def("getWidth", &GetWidth)
            .def("getHeight", &GetHeight),
        namespace_("Kavo")[namespace_("Components")[
            class_<Video, Components::Temporal>("Video")
                .def("GetClip", &GetClip)
                .def("ForcedSeekToFrame", &Video::ForcedSeekToFrame)
                .def("ForcedSeek", &Video::ForcedSeek)
                .def("SetSoftEdgesSize", &Video::SetSoftEdgesSize)
                .property("OnFinish", &GetMemberHandle<&Video::OnFinish>, &SetMemberValue<&Video::OnFinish>)
        ]]
    ];
}

} // namespace Kavo
