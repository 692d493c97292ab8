/*
 * Drives the application on Windows. Each pass of the loop checks the foreground, pumps the
 * waiting messages through the translator, which queues input, and then runs Frame, which consumes
 * that queue. Gaining or losing the foreground switches the application between active and
 * inactive. The window is reached through the render system, so the helpers here cope with there
 * being none yet.
 */
#include "Kavo/application/ApplicationWin.h"

#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/application/WindowWin.h"
#include "Kavo/render/RenderSystem.h"

#include <algorithm>
#include <cwctype>

namespace Kavo
{

// The arrow is a shared system cursor, so it is never destroyed here.
ApplicationWin::ApplicationWin() : translator(*this), cursorHandle(LoadCursorW(nullptr, IDC_ARROW)) {}

ApplicationWin::~ApplicationWin()
{
    // The window may outlive this object and would otherwise call a destroyed translator. A
    // handler set by someone else is left alone.
    if (WindowWin* window = GetWindow(); window && window->GetMessageHandler() == &translator)
        window->SetMessageHandler(nullptr);
}

WindowWin* ApplicationWin::GetWindow() const
{
    RenderSystem* renderSystem = GetRenderSystem();
    return renderSystem ? dynamic_cast<WindowWin*>(renderSystem->GetWindow()) : nullptr;
}

HWND ApplicationWin::GetWindowHandle() const
{
    WindowWin* window = GetWindow();
    return window ? window->GetHandle() : nullptr;
}

std::uint64_t ApplicationWin::GetUsedMemory() const
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // Windows reads the structure's size from this field, so it must be set before the call.
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return counters.PrivateUsage;
}

std::uint64_t ApplicationWin::GetAvailableMemory() const
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    // Free physical memory only; the page file is not counted.
    return status.ullAvailPhys;
}

void ApplicationWin::Run()
{
    WindowWin* window = GetWindow();
    if (window)
        window->SetMessageHandler(&translator);
    for (;;)
    {
        translator.SetPumping(true);
        CheckForeground();
        const bool quit = !PumpMessages();
        // Messages can also arrive outside the pump, for example from a message box opened during
        // Frame; input from those is not kept.
        translator.SetPumping(false);
        // Frame stands first in the condition, so one last pass runs even after the quit message.
        if (!Frame() || quit)
            break;
        if (!IsActive())
            Sleep(50);
    }
    if (window)
        window->SetMessageHandler(nullptr);
}

bool ApplicationWin::PumpMessages()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        if (message.message == WM_QUIT)
            return false;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void ApplicationWin::CheckForeground()
{
    const HWND handle = GetWindowHandle();
    // GetForegroundWindow may return null, so a missing window must not compare equal to it.
    const bool isForeground = handle && GetForegroundWindow() == handle;
    if (!foregroundKnown)
    {
        foregroundKnown = true;
        foreground = isForeground;
        return;
    }
    if (isForeground == foreground)
        return;
    foreground = isForeground;
    // Reached only when the state flips, not on each pass.
    SetActive(isForeground);
}

void ApplicationWin::Close()
{
    FireOnExit();
    // Puts WM_QUIT in the queue, which makes PumpMessages return false and ends Run.
    PostQuitMessage(0);
}

void ApplicationWin::ShowMessage(const std::wstring& caption, const std::wstring& text)
{
    MessageBoxW(GetWindowHandle(), text.c_str(), caption.c_str(), MB_OK);
}

bool ApplicationWin::IsOpenableUrl(const std::wstring& url)
{
    const std::size_t colon = url.find(L':');
    if (colon == std::wstring::npos)
        return false;
    std::wstring scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    const std::wstring rest = url.substr(colon + 1);
    if (scheme == L"mailto")
        return !rest.empty();
    return (scheme == L"http" || scheme == L"https") && rest.size() > 2 && rest.compare(0, 2, L"//") == 0;
}

void ApplicationWin::OpenUrl(const std::wstring& url)
{
    // ShellExecuteExW would just as readily open a local file or start a program, so the scheme is
    // checked first.
    if (!IsOpenableUrl(url))
    {
        GetLog()->WriteError("Refused to open \"" + WideToUtf8(url) + "\": only http, https and mailto addresses are opened");
        return;
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = url.c_str();
    info.nShow = SW_SHOWNOACTIVATE;
    ShellExecuteExW(&info);
    Sleep(100);
}

void ApplicationWin::SetSystemCursorPosition(const Vector& position)
{
    POINT point{static_cast<LONG>(position.x), static_cast<LONG>(position.y)};
    // The position is relative to the client area, while SetCursorPos expects screen coordinates.
    // Without a window it is used as screen coordinates directly.
    if (const HWND handle = GetWindowHandle())
        ClientToScreen(handle, &point);
    SetCursorPos(point.x, point.y);
}

void ApplicationWin::UpdateSystemCursor()
{
    const InputSystem* input = GetInputSystem();
    ApplySystemCursor(input && input->IsMouseOver());
}

void ApplicationWin::SetSystemCursor(const boost::shared_ptr<SystemCursor>&)
{
    UpdateSystemCursor();
}

// A null cursor hides the pointer. That happens only inside the client area while the system
// cursor is switched off; elsewhere the arrow is shown.
void ApplicationWin::ApplySystemCursor(bool insideClient)
{
    ::SetCursor(insideClient && !IsSystemCursorVisible() ? nullptr : cursorHandle);
}

} // namespace Kavo
