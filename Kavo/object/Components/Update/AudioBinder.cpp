/*
 * Registers the Audio component with luabind as Kavo.Components.Audio, derived from Temporal, so
 * that scripts can set its file, volume, pans and pitch and handle its finish. Most entries point
 * straight at the member functions; the two string getters go through the free functions below,
 * and OnFinish is a property that reads and writes the callback through helpers.
 */
#include "Kavo/object/Components/Update/Audio.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::Audio;

// Returns the string by value, so what luabind hands to Lua does not depend on the member's own
// return type.
std::string GetFilePath(const Audio& audio) { return audio.GetFilePath(); }
std::string GetVolumeFactorName(const Audio& audio) { return audio.GetVolumeFactorName(); }

} // namespace

void BindAudio()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Temporal"});
    if (!L)
        return;
    using namespace luabind;
    // A method added to Audio stays invisible to scripts until it gets its own entry here.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Audio, Components::Temporal>("Audio")
            .def("SetFile", &Audio::SetFile)
            .def("IsPlaying", &Audio::IsPlaying)
            .def("SetCyclic", &Audio::SetCyclic)
            .def("IsCyclic", &Audio::IsCyclic)
            .def("SetVolume", &Audio::SetVolume)
            .def("GetVolume", &Audio::GetVolume)
            .def("SetHorizontalPan", &Audio::SetHorizontalPan)
            .def("GetHorizontalPan", &Audio::GetHorizontalPan)
            .def("SetVerticalPan", &Audio::SetVerticalPan)
            .def("GetVerticalPan", &Audio::GetVerticalPan)
            .def("SetPitchShift", &Audio::SetPitchShift)
            .def("GetPitchShift", &Audio::GetPitchShift)
            .def("SetPanGettingFromObjectPosition", &Audio::SetPanGettingFromObjectPosition)
            .def("GetPanGettingFromObjectPosition", &Audio::GetPanGettingFromObjectPosition)
            .def("GetFilePath", &GetFilePath)
            .def("SetVolumeFactorName", &Audio::SetVolumeFactorName)
            .def("GetVolumeFactorName", &GetVolumeFactorName)
            .property("OnFinish", &GetMemberHandle<&Audio::OnFinish>, &SetMemberValue<&Audio::OnFinish>)
    ]]];
}

} // namespace Kavo
