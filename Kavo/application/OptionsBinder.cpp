/*
 * Exposes Options to Lua so that scripts can read the configuration, change part of it and hook
 * OnChange. The bound setters change the Options object and then fire OnChange; the profile's
 * record follows only when PushData, which is not bound, writes the values back.
 */
#include "Kavo/application/Options.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

void BindOptions()
{
    // Static, so that BeginBinder gets the same flag on every call.
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // Screen sizes are in the engine's unit, half of what the record stores: SetScreenWidth(800)
    // is written back as 1600. The audio calls are overloaded, so casts select each version; the
    // ones without a name use DefaultAudioGroup, which makes SetAudioVolume(0.5) equal to
    // SetAudioVolume("Default", 0.5). Localization, the paths, the original screen size, FPS and
    // speed have getters but no setters, so scripts can only read them.
    module(L)[
        class_<Options>("Options")
            .def("GetLocalization", &Options::GetLocalization)
            .def("GetDefaultLocalization", &Options::GetDefaultLocalization)
            .def("GetResourceFolderPath", &Options::GetResourceFolderPath)
            .def("GetUserDataPath", &Options::GetUserDataPath)
            .def("GetScreenOriginalWidth", &Options::GetScreenOriginalWidth)
            .def("GetScreenOriginalHeight", &Options::GetScreenOriginalHeight)
            .def("GetScreenWidth", &Options::GetScreenWidth)
            .def("GetScreenHeight", &Options::GetScreenHeight)
            .def("GetScreenWidthScale", &Options::GetScreenWidthScale)
            .def("GetScreenHeightScale", &Options::GetScreenHeightScale)
            .def("GetFPS", &Options::GetFPS)
            .def("GetSpeedMultiplier", &Options::GetSpeedMultiplier)
            .def("IsFullScreen", &Options::IsFullScreen)
            .def("GetViewportLayout", &Options::GetViewportLayout)
            .def("IsCustomCursorEnabled", &Options::IsCustomCursorEnabled)
            .def("GetAudioVolume", static_cast<float (Options::*)(const std::string&) const>(&Options::GetAudioVolume))
            .def("GetAudioVolume", static_cast<float (Options::*)() const>(&Options::GetAudioVolume))
            .def("SetScreenWidth", &Options::SetScreenWidth)
            .def("SetScreenHeight", &Options::SetScreenHeight)
            .def("SetScreenWidthScale", &Options::SetScreenWidthScale)
            .def("SetScreenHeightScale", &Options::SetScreenHeightScale)
            .def("SetFullScreen", &Options::SetFullScreen)
            .def("SetViewportLayout", &Options::SetViewportLayout)
            .def("SetCustomCursorEnabled", &Options::SetCustomCursorEnabled)
            .def("SetAudioVolume", static_cast<void (Options::*)(const std::string&, float)>(&Options::SetAudioVolume))
            .def("SetAudioVolume", static_cast<void (Options::*)(float)>(&Options::SetAudioVolume))
            // No object owns the options: a function assigned or copied here keeps a registry
            // reference of its own.
            .property("OnChange", &GetMemberHandle<&Options::OnChange>, &SetMemberValue<&Options::OnChange>)
    ];
}

} // namespace Kavo
