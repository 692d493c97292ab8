#pragma once

#include "Kavo/application/Window.h"

#include "platform/win32/Windows.h"

#include <string>

namespace Kavo
{

class WindowWinMessageHandler;

// The render window on Win32. One window at a time: its window procedure finds it through a
// process-wide pointer that the constructor sets and the destructor clears.
class WindowWin : public Window
{
public:
    WindowWin(const IntRect& windowRect, const std::wstring& className);
    ~WindowWin() override;

    WindowWin(const WindowWin&) = delete;
    WindowWin& operator=(const WindowWin&) = delete;

    void SetRect(const IntRect& windowRect) override;
    void SetClientRect(const IntRect& clientRect) override;
    void SetVisible(bool visible) override;
    void SetFullScreen(bool fullScreen) override;
    void SetBordered(bool bordered) override;
    void SetTitle(const std::wstring& title) override;
    IntRect WindowToClientRect(const IntRect& windowRect) const override;
    IntRect ClientToWindowRect(const IntRect& clientRect) const override;

    HWND GetHandle() const { return handle; }
    const std::wstring& GetClassName() const { return className; }

    // Null sends every message to the default window procedure.
    void SetMessageHandler(WindowWinMessageHandler* handler) { messageHandler = handler; }
    WindowWinMessageHandler* GetMessageHandler() const { return messageHandler; }

    static LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

    static constexpr DWORD ExtendedStyle = WS_EX_APPWINDOW | WS_EX_ACCEPTFILES;
    // The style the flags give: a popup unless bordered, with the popup bit kept in full screen.
    static DWORD StyleOf(bool fullScreen, bool bordered);

private:
    void RegisterWindowClass();
    void ApplyStyles();
    void RefreshRects();

    HWND handle = nullptr;
    std::wstring className;
    WindowWinMessageHandler* messageHandler = nullptr;
};

} // namespace Kavo
