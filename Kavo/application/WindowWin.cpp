/*
 * Wraps one Win32 window: its creation, style, title, visibility and cached rectangles, with
 * messages offered to an optional handler first. The constructor registers the class, creates the
 * window and reads its rectangles back; SetRect and ApplyStyles read them again after a change, so
 * the cache holds what Windows reports rather than what was asked for. StyleOf is the one source
 * of the style for creation, restyling and frame arithmetic, which keeps the three in agreement.
 * The window procedure is static and reaches its object through currentWindow.
 */
#include "Kavo/application/WindowWin.h"

#include "Kavo/application/WindowWinMessageHandler.h"

namespace Kavo
{

namespace
{

WindowWin* currentWindow = nullptr;

const DWORD BorderedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
const WORD ProgramIconId = 32512;

RECT ToRect(const IntRect& rect)
{
    return {rect.position.x, rect.position.y, rect.position.x + rect.size.x, rect.position.y + rect.size.y};
}

IntRect FromRect(const RECT& rect)
{
    return IntRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

} // namespace

WindowWin::WindowWin(const IntRect& windowRect, const std::wstring& className)
    : Window(windowRect), className(className)
{
    // Set before CreateWindowExW, which sends messages to the window procedure before it returns.
    // They find this object, but with no handler attached yet they take the default path.
    currentWindow = this;
    RegisterWindowClass();
    handle = CreateWindowExW(ExtendedStyle, className.c_str(), title.c_str(), StyleOf(fullScreen, bordered),
                             windowRect.position.x, windowRect.position.y, windowRect.size.x, windowRect.size.y,
                             nullptr, nullptr, nullptr, nullptr);
    RefreshRects();
    DragAcceptFiles(handle, TRUE);
}

WindowWin::~WindowWin()
{
    ShowWindow(handle, SW_HIDE);
    DestroyWindow(handle);
    // Cleared after DestroyWindow, so messages sent during destruction still find the window and
    // its handler. The comparison keeps a window created later from losing its pointer.
    if (currentWindow == this)
        currentWindow = nullptr;
}

// A second window of the same class name finds the class registered already; that is fine.
void WindowWin::RegisterWindowClass()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = &WindowWin::WindowProcedure;
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ProgramIconId));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className.c_str();
    RegisterClassExW(&windowClass);
}

DWORD WindowWin::StyleOf(bool fullScreen, bool bordered)
{
    if (!bordered)
        return WS_POPUP;
    return fullScreen ? WS_POPUP | BorderedStyle : BorderedStyle;
}

void WindowWin::SetRect(const IntRect& newRect)
{
    // SWP_NOSENDCHANGING holds back WM_WINDOWPOSCHANGING, the message through which the requested
    // size could be altered.
    SetWindowPos(handle, HWND_NOTOPMOST, newRect.position.x, newRect.position.y, newRect.size.x, newRect.size.y,
                 SWP_NOSENDCHANGING);
    RefreshRects();
}

void WindowWin::SetClientRect(const IntRect& newClientRect) { SetRect(ClientToWindowRect(newClientRect)); }

void WindowWin::SetVisible(bool show)
{
    visible = show;
    if (!show)
    {
        ShowWindow(handle, SW_HIDE);
        return;
    }
    ShowWindow(handle, SW_SHOW);
    UpdateWindow(handle);
}

void WindowWin::SetFullScreen(bool full)
{
    fullScreen = full;
    ApplyStyles();
}

void WindowWin::SetBordered(bool withBorder)
{
    bordered = withBorder;
    ApplyStyles();
}

void WindowWin::SetTitle(const std::wstring& newTitle)
{
    title = newTitle;
    SetWindowTextW(handle, title.c_str());
}

// Undoes ClientToWindowRect: each edge moves back by what the frame added to it.
IntRect WindowWin::WindowToClientRect(const IntRect& outerRect) const
{
    // AdjustWindowRectEx adds the same margins whatever the size, so growing the outer rectangle
    // measures them. With an outer left of 100 and a grown left of 92, the inner left is 2 * 100 -
    // 92 = 108.
    RECT outer = ToRect(outerRect);
    RECT grown = ToRect(ClientToWindowRect(outerRect));
    RECT inner = {2 * outer.left - grown.left, 2 * outer.top - grown.top, 2 * outer.right - grown.right,
                  2 * outer.bottom - grown.bottom};
    return FromRect(inner);
}

IntRect WindowWin::ClientToWindowRect(const IntRect& innerRect) const
{
    RECT rect = ToRect(innerRect);
    AdjustWindowRectEx(&rect, StyleOf(fullScreen, bordered), FALSE, ExtendedStyle);
    return FromRect(rect);
}

void WindowWin::ApplyStyles()
{
    SetWindowLongW(handle, GWL_STYLE, static_cast<LONG>(StyleOf(fullScreen, bordered)));
    SetWindowLongW(handle, GWL_EXSTYLE, static_cast<LONG>(ExtendedStyle));
    RefreshRects();
}

void WindowWin::RefreshRects()
{
    RECT rect = {};
    if (::GetWindowRect(handle, &rect))
        windowRect = FromRect(rect);
    // Client coordinates start at the client area's own corner, so clientRect has position (0, 0)
    // and tells only the size. A rectangle that cannot be read keeps its former value.
    if (::GetClientRect(handle, &rect))
        clientRect = FromRect(rect);
}

LRESULT CALLBACK WindowWin::WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowWin* window = currentWindow;
    if (window && window->messageHandler &&
        window->messageHandler->HandleMessage(*window, handle, message, wParam, lParam))
        return 0;
    return DefWindowProcW(handle, message, wParam, lParam);
}

} // namespace Kavo
