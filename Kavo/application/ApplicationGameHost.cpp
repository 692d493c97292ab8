/*
 * Forwards the game's requests to the running application. The application is looked up anew on
 * each call and not remembered, so this object may exist before the application does and after it
 * is gone. Getters then return a default value and setters do nothing. The design size and the
 * first error row fall back to the base class instead of an empty value.
 */
#include "Kavo/application/ApplicationGameHost.h"

#include "Kavo/application/Application.h"
#include "Kavo/application/InputSystem.h"
#include "Kavo/render/RenderSystem.h"

namespace Kavo
{

ApplicationGameHost& ApplicationGameHost::GetInstance()
{
    // Built on the first call; the language makes that initialization happen once even when
    // several threads arrive together.
    static ApplicationGameHost host;
    return host;
}

Vector ApplicationGameHost::GetMousePosition() const
{
    Application* application = GetApplication();
    return application ? application->GetMouse().GetPosition() : Vector();
}

Vector ApplicationGameHost::GetPreviousMousePosition() const
{
    Application* application = GetApplication();
    return application ? application->GetMouse().GetPreviousPosition() : Vector();
}

bool ApplicationGameHost::IsKeyPressed(KeyCode::Type key) const
{
    Application* application = GetApplication();
    // Null either without an application or before Init has made the input system; in both cases
    // the key counts as released.
    InputSystem* input = application ? application->GetInputSystem() : nullptr;
    return input && input->IsKeyPressed(key);
}

CheatLevel::Type ApplicationGameHost::GetCheatLevel() const
{
    Application* application = GetApplication();
    return application ? application->GetCheatLevel() : CheatLevel::None;
}

void ApplicationGameHost::SetCheatLevel(CheatLevel::Type level)
{
    // Without an application the level is dropped, not kept for later.
    if (Application* application = GetApplication())
        application->SetCheatLevel(level);
}

void ApplicationGameHost::SetKeyboardVisible(bool visible)
{
    if (Application* application = GetApplication())
        application->SetKeyboardVisible(visible);
}

Vector ApplicationGameHost::GetViewportScale() const
{
    Application* application = GetApplication();
    // The render system is made partway through Init, so an application without one is a normal
    // state; the scale is then 1 on both axes, which leaves coordinates unchanged.
    RenderSystem* renderSystem = application ? application->GetRenderSystem() : nullptr;
    return renderSystem ? renderSystem->GetViewportScale() : Vector(1, 1);
}

Storage* ApplicationGameHost::GetStorage()
{
    Application* application = GetApplication();
    // The pointer stays the application's property. Callers must be ready for null and should not
    // keep it beyond the application's life.
    return application ? application->GetStorage() : nullptr;
}

RenderSystem* ApplicationGameHost::GetRenderSystem()
{
    Application* application = GetApplication();
    return application ? application->GetRenderSystem() : nullptr;
}

Localization* ApplicationGameHost::GetLocalization()
{
    Application* application = GetApplication();
    return application ? application->GetLocalization() : nullptr;
}

void ApplicationGameHost::SetOnLocalizationChange(const boost::function<void()>& callback)
{
    if (Application* application = GetApplication())
        application->OnLocalizationChange = callback;
}

std::wstring ApplicationGameHost::GetTitle() const
{
    Application* application = GetApplication();
    return application ? application->GetTitle() : std::wstring();
}

void ApplicationGameHost::SetTitle(const std::wstring& title)
{
    if (Application* application = GetApplication())
        application->SetTitle(title);
}

boost::filesystem::path ApplicationGameHost::GetExecutableFolder() const
{
    Application* application = GetApplication();
    // Application::Init fills its executable path with the folder, not with the program file's
    // name.
    return application ? application->GetExecutablePath() : boost::filesystem::path();
}

Vector ApplicationGameHost::GetScreenDesignSize() const
{
    Application* application = GetApplication();
    const Vector size = application ? application->GetScreenDesignSize() : Vector();
    // Both sides must be positive: 1024x0 is refused as a whole and the base class's size is used,
    // the same as without an application.
    return size.x > 0 && size.y > 0 ? size : GameHost::GetScreenDesignSize();
}

boost::filesystem::path ApplicationGameHost::GetUserDataFolder() const
{
    Application* application = GetApplication();
    return application ? application->GetUserDataPath() : boost::filesystem::path();
}

float ApplicationGameHost::GetTimerDelta() const
{
    Application* application = GetApplication();
    // This is the timer's own delta. The step passed to IGame::Update also carries the cheat keys
    // and the profile's speed multiplier, so the two can differ in the same pass.
    return application ? application->GetTimer().GetDelta() : 0.0f;
}

std::size_t ApplicationGameHost::GetFirstStartupErrorRow() const
{
    Application* application = GetApplication();
    // The application notes this row at the very start of Init; without one the base class
    // answers.
    return application ? application->GetFirstStartupErrorRow() : GameHost::GetFirstStartupErrorRow();
}

void ApplicationGameHost::ShowMessage(const std::wstring& caption, const std::wstring& text)
{
    if (Application* application = GetApplication())
        application->ShowMessage(caption, text);
}

void ApplicationGameHost::SetCursor(const boost::shared_ptr<SystemCursor>& cursor)
{
    if (Application* application = GetApplication())
        application->SetCursor(cursor);
}

} // namespace Kavo
