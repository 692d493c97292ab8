/*
 * Describes the application class, its cheat levels and two free functions to Lua through luabind.
 * Members whose types Lua can take directly are bound as they are; the small functions ahead of
 * the binding adapt the rest, turning wide strings into UTF-8, 64-bit counts into doubles and the
 * game interface into its scripted base class. ApplicationClassBindings only returns the
 * description, and nothing is registered until the caller passes it to a luabind module.
 */
#include "Kavo/application/ApplicationBinder.h"

#include "Kavo/application/Application.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Localization.h"
#include "Kavo/application/ProfileManager.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

namespace Kavo
{

namespace
{

// An empty type that exists to give luabind a class to hang the enum values on, so scripts can
// write CheatLevel.Debug.
struct CheatLevelEnum
{
};

// Byte counts beyond 2^53 would lose digits as Lua numbers; no machine has them.
double UsedMemory(const Application& application) { return static_cast<double>(application.GetUsedMemory()); }
double AvailableMemory(const Application& application)
{
    return static_cast<double>(application.GetAvailableMemory());
}

// Lua strings are byte strings, so the wide title crosses the border as UTF-8 in both directions.
std::string Title(const Application& application) { return WideToUtf8(application.GetTitle()); }
void SetTitle(Application& application, const std::string& title) { application.SetTitle(Utf8ToWide(title)); }
// Answers false whatever the cheat level is; scripts that care about cheats have to ask
// GetCheatLevel.
bool IsInDebugMode(const Application&) { return false; }
void ShowMessage(Application& application, const std::string& caption, const std::string& text)
{
    application.ShowMessage(Utf8ToWide(caption), Utf8ToWide(text));
}
// UTF-8 text is decoded, so an address with non-ASCII characters reaches the desktop intact.
void OpenUrl(Application& application, const std::string& url) { application.OpenUrl(Utf8ToWide(url)); }

// The path getters return by value, so a script holds its own copy and cannot change the
// application's folder through it.
boost::filesystem::path FrameworkPath(const Application& application) { return application.GetFrameworkPath(); }
boost::filesystem::path ResourceFolderPath(const Application& application)
{
    return application.GetResourceFolderPath();
}
boost::filesystem::path UserDataPath(const Application& application) { return application.GetUserDataPath(); }
// A script that keeps the result across a language switch goes on holding the old language's
// object and must ask again for the new one.
boost::shared_ptr<Localization> SharedLocalization(const Application& application)
{
    return application.GetSharedLocalization();
}
// Passed as a plain integer, the form in which the CheatLevel values are registered, so scripts
// can compare the two.
int CheatLevelOf(const Application& application) { return application.GetCheatLevel(); }
// Scripts know the game as the Lua class "IGame", the game base.
GameBase* Game(const Application& application) { return dynamic_cast<GameBase*>(application.GetGame()); }

void LogMemoryUsage()
{
    // Does nothing before the application exists or after it is gone, so scripts may call it at
    // any time.
    if (Application* application = GetApplication())
        application->LogStatistics();
}

} // namespace

// The managers are handed out as raw pointers that the application keeps owning, so a script must
// not use one after the application is destroyed. Stop is bound directly and just raises the flag
// that IsExiting reads; it does not call OnExit itself.
luabind::scope ApplicationClassBindings()
{
    using namespace luabind;
    // The three callback properties read through GetMemberHandle and write through SetMemberValue,
    // so a script works on the application's own callback instead of a detached copy.
    // OnLocalizationChange is not among them and stays out of reach through this class.
    // GetApplication returns the global pointer, so scripts get nil while no application is set.
    return class_<CheatLevelEnum>("CheatLevel")
               .enum_("Type")[
                   value("None", CheatLevel::None),
                   value("Test", CheatLevel::Test),
                   value("Debug", CheatLevel::Debug)
               ],
           class_<Application>("Application")
               .def("GetUsedMemory", &UsedMemory)
               .def("GetAvailableMemory", &AvailableMemory)
               .def("GetGame", &Game)
               .def("IsExiting", &Application::IsExiting)
               .def("IsActive", &Application::IsActive)
               .def("GetTitle", &Title)
               .def("SetTitle", &SetTitle)
               .def("IsInDebugMode", &IsInDebugMode)
               .def("GetCheatLevel", &CheatLevelOf)
               .def("Stop", &Application::Stop)
               .property("OnFocusGain", &GetMemberHandle<&Application::OnFocusGain>,
                         &SetMemberValue<&Application::OnFocusGain>)
               .property("OnFocusLost", &GetMemberHandle<&Application::OnFocusLost>,
                         &SetMemberValue<&Application::OnFocusLost>)
               .property("OnExit", &GetMemberHandle<&Application::OnExit>, &SetMemberValue<&Application::OnExit>)
               .def("GetStorage", &Application::GetStorage)
               .def("GetModelManager", &Application::GetModelManager)
               .def("GetProfileManager", &Application::GetProfileManager)
               .def("GetInputSystem", &Application::GetInputSystem)
               .def("GetMouse", &Application::GetMouse)
               .def("GetRenderSystem", &Application::GetRenderSystem)
               .def("GetLocalization", &SharedLocalization)
               .def("SetLocalization", &Application::SetLocalization)
               .def("SetCustomCursorEnabled", &Application::SetCustomCursorEnabled)
               .def("IsCustomCursorEnabled", &Application::IsCustomCursorEnabled)
               .def("IsKeyboardVisible", &Application::IsKeyboardVisible)
               .def("SetKeyboardVisible", &Application::SetKeyboardVisible)
               .def("IsMultiTouchEnabled", &Application::IsMultiTouchEnabled)
               .def("SetMultiTouchEnabled", &Application::SetMultiTouchEnabled)
               .def("ShowMessage", &ShowMessage)
               .def("OpenUrl", &OpenUrl)
               .def("GetScreenNativeSize", &Application::GetScreenNativeSize)
               .def("GetScreenOriginalSize", &Application::GetScreenOriginalSize)
               .def("GetScreenDesignSize", &Application::GetScreenDesignSize)
               .def("GetScreenSize", &Application::GetScreenSize)
               .def("SetFullScreen", &Application::SetFullScreen)
               .def("IsFullScreen", &Application::IsFullScreen)
               .def("GetFrameworkPath", &FrameworkPath)
               .def("GetResourceFolderPath", &ResourceFolderPath)
               .def("GetUserDataPath", &UserDataPath)
               .def("GetResourceFolderPackage", &Application::GetResourceFolderPackage),
           def("GetApplication", &GetApplication),
           def("LogMemoryUsage", &LogMemoryUsage);
}

} // namespace Kavo
