#pragma once

#include "Kavo/application/Application.h"
#include "Kavo/application/WindowMessageTarget.h"
#include "Kavo/application/WindowMessageTranslator.h"

#include "platform/win32/Windows.h"

namespace Kavo
{

class WindowWin;

// The application on the window system: the run loop with its message pump and foreground
// tracking, the translation of window messages into input events, message boxes, URLs and the
// system cursor.
class ApplicationWin : public Application, public WindowMessageTarget
{
public:
    ApplicationWin();
    ~ApplicationWin() override;

    std::uint64_t GetUsedMemory() const override;
    std::uint64_t GetAvailableMemory() const override;
    void Run() override;
    // The window's close request: OnExit runs, and the loop ends after this pass.
    void Close() override;
    void ShowMessage(const std::wstring& caption, const std::wstring& text) override;
    void OpenUrl(const std::wstring& url) override;
    void SetSystemCursorPosition(const Vector& position) override;
    void UpdateSystemCursor() override;
    void SetSystemCursor(const boost::shared_ptr<SystemCursor>& cursor) override;

    // The translator calls these; it keeps input only while the pump runs.
    void QueueInputEvent(const InputEvent& event) override { Application::QueueInputEvent(event); }
    void OnFilesDropped(const std::vector<std::wstring>& paths) override { Application::OnFilesDropped(paths); }
    void ApplySystemCursor(bool insideClient) override;

    // Handles every waiting message; false once the quit message was seen. Never blocks.
    bool PumpMessages();
    // Tells the application when the window gained or lost the foreground (the first call only records).
    void CheckForeground();

    // Only http, https and mailto addresses are opened.
    static bool IsOpenableUrl(const std::wstring& url);

private:
    WindowWin* GetWindow() const;
    HWND GetWindowHandle() const;

    WindowMessageTranslator translator;
    HCURSOR cursorHandle = nullptr;
    bool foregroundKnown = false;
    bool foreground = false;
};

} // namespace Kavo
