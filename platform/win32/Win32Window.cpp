/*
 * Carries out the Win32 window calls on top of SDL windows: a window handle is the SDL window's
 * own address, and a table of records keyed by it holds what SDL does not keep, such as class,
 * procedure and styles. A class has to be registered before a window is created from it, and its
 * procedure and cursor are copied into the new window's record. Callers give and get outer
 * rectangles, while SDL places and measures the client area, so positions and sizes pass through
 * the frame widths of the window's style in both directions. Visibility is read from SDL each time
 * instead of being stored.
 */
#include "platform/win32/Win32Internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace Win32::Detail
{
namespace
{

struct WindowClass
{
    WNDPROC procedure = nullptr;
    HCURSOR cursor = nullptr;
};

// Built on first use, so registering a class does not depend on the order in which static objects
// of different files are set up.
std::map<std::wstring, WindowClass>& Classes()
{
    static std::map<std::wstring, WindowClass> classes;
    return classes;
}

// Map entries do not move, so a pointer to a record stays good while other windows come and go,
// and ends with its own window's entry.
std::map<HWND, WindowRecord>& Windows()
{
    static std::map<HWND, WindowRecord> windows;
    return windows;
}

HWND foregroundWindow = nullptr;

// The frame that Windows' default metrics give a window style: a caption of 23 pixels, a fixed
// (dialog) frame of 3, a sizing frame of 8, a thin border of 1.
RECT FrameOf(DWORD style)
{
    // The sizing frame is tested first, so it wins when a style has several of these bits.
    // WS_CAPTION includes WS_DLGFRAME, so a caption alone has an edge of 3.
    LONG edge = 0;
    if (style & WS_THICKFRAME)
        edge = 8;
    else if (style & WS_DLGFRAME)
        edge = 3;
    else if (style & WS_BORDER)
        edge = 1;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; comparing with the whole mask keeps a
    // style with just one of them from counting as a caption.
    LONG caption = (style & WS_CAPTION) == WS_CAPTION ? 23 : 0;
    // These are widths per side, not coordinates: WS_CAPTION alone gives {3, 26, 3, 3}, with
    // WS_THICKFRAME {8, 31, 8, 8}.
    return {edge, edge + caption, edge, edge};
}

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// Finds classes by text only. A null name or an integer atom is turned away before the lookup,
// which would otherwise read it as a string.
const WindowClass* FindClass(LPCWSTR name)
{
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    auto found = Classes().find(name);
    return found == Classes().end() ? nullptr : &found->second;
}

// A window that the graphics device holds in full screen keeps the screen's size whatever SDL is
// asked, and without a window manager it keeps it after full screen ends as well. Any other place
// ends full screen first, as moving a window off the screen's rectangle does on Windows; a device
// that wants full screen again takes it at its next reset.
void LeaveFullScreenForPlace(SDL_Window* window, int x, int y, int width, int height)
{
    // SDL's desktop full screen flag contains this bit too, so both kinds of full screen are
    // caught.
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN))
        return;
    int currentX = 0, currentY = 0, currentWidth = 0, currentHeight = 0;
    SDL_GetWindowPosition(window, &currentX, &currentY);
    SDL_GetWindowSize(window, &currentWidth, &currentHeight);
    if (x != currentX || y != currentY || width != currentWidth || height != currentHeight)
        SDL_SetWindowFullscreen(window, 0);
}

// Places the SDL window so that its outer rectangle (client plus frame) is the given one.
void PlaceWindow(SDL_Window* window, DWORD style, const RECT& outer, bool move, bool resize)
{
    RECT frame = FrameOf(style);
    int x = 0, y = 0, width = 0, height = 0;
    // Starting from the present place means that a part not being changed compares as equal in
    // LeaveFullScreenForPlace and does not end full screen.
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    if (move)
        x = outer.left + frame.left, y = outer.top + frame.top;
    if (resize)
    {
        // At least 1, for an outer rectangle smaller than its frame. With a sizing frame and
        // caption, an outer 640x480 leaves 640-16 = 624 by 480-31-8 = 441.
        width = std::max<LONG>(1, outer.right - outer.left - frame.left - frame.right);
        height = std::max<LONG>(1, outer.bottom - outer.top - frame.top - frame.bottom);
    }
    // Has to come before the two calls below, since a full screen window would not take the new
    // size.
    LeaveFullScreenForPlace(window, x, y, width, height);
    if (move)
        SDL_SetWindowPosition(window, x, y);
    if (resize)
        SDL_SetWindowSize(window, width, height);
}

// The reverse of PlaceWindow: a 624x441 client at (108, 131) with a sizing frame and caption gives
// {100, 100, 740, 580}. The style is a parameter because the answer depends on which frame is
// meant.
RECT OuterRect(HWND window, DWORD style)
{
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(SdlWindowFromHwnd(window), &x, &y);
    SDL_GetWindowSize(SdlWindowFromHwnd(window), &width, &height);
    RECT frame = FrameOf(style);
    return {x - frame.left, y - frame.top, x + width + frame.right, y + height + frame.bottom};
}

// For calls that report a bad handle through GetLastError; FindWindowRecord leaves the last error
// alone.
WindowRecord* RequireWindow(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    if (!record)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return record;
}

} // namespace

// The handle is only compared with the table's keys, not followed, so null or an already destroyed
// window gives nullptr.
WindowRecord* FindWindowRecord(HWND window)
{
    auto found = Windows().find(window);
    return found == Windows().end() ? nullptr : &found->second;
}

// Returns a copy, so the caller can create or destroy windows while walking it. The order is that
// of the handle values, not of creation.
std::vector<HWND> AllWindows()
{
    std::vector<HWND> windows;
    for (const auto& window : Windows())
        windows.push_back(window.first);
    return windows;
}

HWND GetForegroundWindowRecord() { return foregroundWindow; }
void SetForegroundWindowRecord(HWND window) { foregroundWindow = window; }

} // namespace Win32::Detail

using namespace Win32::Detail;

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName) ||
        !windowClass->lpfnWndProc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (Classes().count(windowClass->lpszClassName))
    {
        SetLastError(1410); // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    Classes()[windowClass->lpszClassName] = {windowClass->lpfnWndProc, windowClass->hCursor};
    // The size is taken after the insertion, so the first class gets 0xC001 and success is not 0.
    return static_cast<ATOM>(0xC000 + Classes().size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    if (!FindClass(className))
        return FALSE;
    // A class stays registered while a window's record still names it.
    for (const auto& window : Windows())
        if (window.second.className == className)
            return FALSE;
    Classes().erase(className);
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    const WindowClass* windowClass = FindClass(className);
    if (!windowClass)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!Win32::EnsureVideo())
        return nullptr;
    // A default width sets the height as well, whatever height was passed; both are outer sizes.
    if (width == CW_USEDEFAULT)
        width = 640, height = 480;
    RECT frame = FrameOf(style);
    int clientWidth = std::max<int>(1, width - frame.left - frame.right);
    int clientHeight = std::max<int>(1, height - frame.top - frame.bottom);
    // As with the width, x alone decides: a default x leaves y to SDL too.
    int clientX = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x + frame.left;
    int clientY = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y + frame.top;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | (HasCaption(style) ? 0 : SDL_WINDOW_BORDERLESS);
    // With the depth-stencil format of Direct3D's D24S8, a device can draw into the window's own frame buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Both attributes must be set before SDL_CreateWindow, because the window's pixel format is
    // chosen there.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* sdlWindow =
        SDL_CreateWindow(ToUtf8(title).c_str(), clientX, clientY, clientWidth, clientHeight, flags);
    if (!sdlWindow)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HWND window = HwndFromSdlWindow(sdlWindow);
    WindowRecord& record = Windows()[window];
    record.className = className;
    record.procedure = windowClass->procedure;
    record.classCursor = windowClass->cursor;
    // The visible bit is left out because GetWindowLongW adds it from SDL's state; a stored copy
    // would go stale when the window is shown or hidden.
    record.style = style & ~WS_VISIBLE;
    record.exStyle = exStyle;
    record.acceptsFiles = (exStyle & WS_EX_ACCEPTFILES) != 0;
    // Shown last, as ShowWindow fails for a handle that has no record yet.
    if (style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* record = RequireWindow(window);
    if (!record)
        return FALSE;
    // Sent while the record and the SDL window still exist, so the window procedure can still use
    // the handle.
    SendMessageW(window, WM_DESTROY, 0, 0);
    if (record->heldButtons)
        SDL_CaptureMouse(SDL_FALSE);
    // SDL may give a later window the same address and so the same handle; whatever is kept under
    // it is dropped before the SDL window goes.
    ForgetWindowMessages(window);
    if (GetForegroundWindowRecord() == window)
        SetForegroundWindowRecord(nullptr);
    Windows().erase(window);
    SDL_DestroyWindow(SdlWindowFromHwnd(window));
    return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowRecord(window) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window)
{
    if (!FindWindowRecord(window))
        return FALSE;
    return (SDL_GetWindowFlags(SdlWindowFromHwnd(window)) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
}

// The result is whether the window was visible before, not success; hence the state is read ahead
// of the switch.
BOOL ShowWindow(HWND window, int command)
{
    if (!RequireWindow(window))
        return FALSE;
    BOOL wasVisible = IsWindowVisible(window);
    SDL_Window* sdlWindow = SdlWindowFromHwnd(window);
    switch (command)
    {
    case SW_HIDE:
        SDL_HideWindow(sdlWindow);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        // Minimizing does not itself show a hidden window, so it is shown first; the maximize and
        // restore cases do the same.
        SDL_ShowWindow(sdlWindow);
        SDL_MinimizeWindow(sdlWindow);
        break;
    case SW_MAXIMIZE:
        SDL_ShowWindow(sdlWindow);
        SDL_MaximizeWindow(sdlWindow);
        break;
    case SW_RESTORE:
        SDL_ShowWindow(sdlWindow);
        SDL_RestoreWindow(sdlWindow);
        break;
    default:
        SDL_ShowWindow(sdlWindow);
        break;
    }
    return wasVisible;
}

// Triggers no painting; it only checks the handle.
BOOL UpdateWindow(HWND window) { return RequireWindow(window) ? TRUE : FALSE; }

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    WindowRecord* record = RequireWindow(window);
    if (!record)
        return FALSE;
    RECT outer = {x, y, x + width, y + height};
    // The SWP_NO bits are inverted into "move" and "resize". PlaceWindow does not use the
    // coordinates of a part that is switched off, so callers may pass anything there.
    PlaceWindow(SdlWindowFromHwnd(window), record->style, outer, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE));
    // Placing comes first, so a hidden window appears at its new place. With both flags set the
    // window ends hidden.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    return TRUE;
}

// A new style keeps the outer rectangle, as on Windows; the client area takes what the new frame leaves.
// Visibility stays as it is whatever the WS_VISIBLE bit says.
LONG SetWindowLongW(HWND window, int index, LONG value)
{
    WindowRecord* record = RequireWindow(window);
    if (!record)
        return 0;
    DWORD newValue = static_cast<DWORD>(value);
    if (index == GWL_EXSTYLE)
    {
        LONG previous = static_cast<LONG>(record->exStyle);
        record->exStyle = newValue;
        record->acceptsFiles = (newValue & WS_EX_ACCEPTFILES) != 0;
        return previous;
    }
    if (index != GWL_STYLE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LONG previous = GetWindowLongW(window, GWL_STYLE);
    // Measured with the old style, before the record changes. Going from a sizing frame and
    // caption to no frame, a 624x441 client at (108, 131) becomes 640x480 at (100, 100).
    RECT outer = OuterRect(window, record->style);
    record->style = newValue & ~WS_VISIBLE;
    SDL_SetWindowBordered(SdlWindowFromHwnd(window), HasCaption(record->style) ? SDL_TRUE : SDL_FALSE);
    PlaceWindow(SdlWindowFromHwnd(window), record->style, outer, true, true);
    return previous;
}

LONG GetWindowLongW(HWND window, int index)
{
    WindowRecord* record = RequireWindow(window);
    if (!record)
        return 0;
    if (index == GWL_EXSTYLE)
        return static_cast<LONG>(record->exStyle);
    if (index == GWL_STYLE)
        return static_cast<LONG>(record->style | (IsWindowVisible(window) ? WS_VISIBLE : 0));
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    if (!RequireWindow(window))
        return FALSE;
    SDL_SetWindowTitle(SdlWindowFromHwnd(window), ToUtf8(text).c_str());
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    WindowRecord* record = RequireWindow(window);
    if (!record || !rect)
        return FALSE;
    *rect = OuterRect(window, record->style);
    return TRUE;
}

// SDL's window size is already the client size, so no frame is taken off, and the origin is 0, 0.
BOOL GetClientRect(HWND window, LPRECT rect)
{
    if (!RequireWindow(window) || !rect)
        return FALSE;
    int width = 0, height = 0;
    SDL_GetWindowSize(SdlWindowFromHwnd(window), &width, &height);
    *rect = {0, 0, width, height};
    return TRUE;
}

// Works from the style alone and ignores menu and extended style. For WS_CAPTION, {0, 0, 640, 480}
// becomes {-3, -26, 643, 483}; a window created with that 646x509 size gets a 640x480 client
// again, as both use FrameOf.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD)
{
    if (!rect)
        return FALSE;
    RECT frame = FrameOf(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    if (!RequireWindow(window) || !point)
        return FALSE;
    int x = 0, y = 0;
    // SDL reports the position of the client area's corner, so the frame plays no part here or in
    // ScreenToClient.
    SDL_GetWindowPosition(SdlWindowFromHwnd(window), &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    if (!RequireWindow(window) || !point)
        return FALSE;
    int x = 0, y = 0;
    SDL_GetWindowPosition(SdlWindowFromHwnd(window), &x, &y);
    point->x -= x;
    point->y -= y;
    return TRUE;
}

HWND GetForegroundWindow() { return GetForegroundWindowRecord(); }

// Executables carry no icon resources here; windows keep the desktop's default icon.
HICON LoadIconW(HINSTANCE, LPCWSTR) { return nullptr; }

void DragAcceptFiles(HWND window, BOOL accept)
{
    // The same flag is written from WS_EX_ACCEPTFILES at creation and by SetWindowLongW, so the
    // latest call decides. The stored extended style does not change.
    if (WindowRecord* record = FindWindowRecord(window))
        record->acceptsFiles = accept != FALSE;
}

BOOL EnumDisplaySettingsW(LPCWSTR, DWORD modeIndex, DEVMODEW* mode)
{
    // Only the current mode can be asked for; listing modes by index ends at once with FALSE.
    if (!mode || modeIndex != ENUM_CURRENT_SETTINGS || !Win32::EnsureVideo())
        return FALSE;
    SDL_DisplayMode current = {};
    // When SDL has no usable mode for the first display, 1920x1080 at 60 Hz is reported, so
    // callers do not get an empty screen size.
    if (SDL_GetCurrentDisplayMode(0, &current) != 0 || current.w <= 0 || current.h <= 0)
        current = {SDL_PIXELFORMAT_RGB888, 1920, 1080, 60, nullptr};
    mode->dmBitsPerPel = 32;
    mode->dmPelsWidth = static_cast<DWORD>(current.w);
    mode->dmPelsHeight = static_cast<DWORD>(current.h);
    // SDL uses 0 for an unspecified refresh rate, and that 0 is passed on.
    mode->dmDisplayFrequency = static_cast<DWORD>(current.refresh_rate);
    return TRUE;
}
