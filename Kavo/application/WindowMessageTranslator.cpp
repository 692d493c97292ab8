/*
 * Sorts window messages into input events, close requests, cursor updates and dropped files, and
 * passes them to the target. HandleMessage picks the case, and its result tells the caller whether
 * the message is dealt with. Most events go through QueueInputEvent, which drops them while
 * pumping is false. Mouse entry, mouse exit and the release of a held button go straight to the
 * target instead.
 */
#include "Kavo/application/WindowMessageTranslator.h"

#include "Kavo/application/WindowMessageTarget.h"
#include "Kavo/application/WindowWin.h"

#include "platform/win32/Windows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Kavo
{

namespace
{

const UINT AllDroppedFiles = 0xFFFFFFFF;
const UINT DroppedFileBufferSize = 1024;

// Signed: while a button is held the mouse is captured, and positions left of or above the client
// area are negative.
Vector MousePosition(LPARAM lParam)
{
    // The macros keep the sign of each 16-bit half: a low word of 0xFFFB gives x = -5, where
    // LOWORD would give 65531.
    return Vector(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
}

InputEvent MouseEvent(InputEventType::Type type, MouseButton::Type button, const Vector& position, int wheel = 0)
{
    return InputEvent(type, 0, button, position, wheel);
}

std::wstring DroppedFile(HDROP drop, UINT index)
{
    UINT length = DragQueryFileW(drop, index, nullptr, 0);
    // The reported length leaves out the terminating null, hence the extra element. A path longer
    // than the usual buffer size gets a buffer of its own length.
    std::vector<wchar_t> buffer(std::max(length + 1, DroppedFileBufferSize), L'\0');
    UINT copied = DragQueryFileW(drop, index, buffer.data(), static_cast<UINT>(buffer.size()));
    return std::wstring(buffer.data(), copied);
}

} // namespace

WindowMessageTranslator::WindowMessageTranslator(WindowMessageTarget& target) : target(target) {}

void WindowMessageTranslator::QueueInputEvent(const InputEvent& event)
{
    if (pumping)
        target.QueueInputEvent(event);
}

bool WindowMessageTranslator::HandleMessage(WindowWin&, HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CLOSE:
        target.Close();
        return true;
    case WM_SETCURSOR:
        // The low word holds the hit-test code, which is HTCLIENT over the client area.
        target.ApplySystemCursor(LOWORD(lParam) == HTCLIENT);
        return true;
    case WM_KEYDOWN:
        OnKey(InputEventType::KeyDown, wParam);
        return true;
    case WM_KEYUP:
    // A key released while Alt is down arrives as WM_SYSKEYUP. Treating it as a plain release
    // keeps a key that was pressed before Alt from staying down.
    case WM_SYSKEYUP:
        OnKey(InputEventType::KeyUp, wParam);
        return true;
    case WM_CHAR:
        QueueInputEvent(InputEvent(InputEventType::Character, KeyCode::None, static_cast<wchar_t>(wParam)));
        return true;
    case WM_SYSKEYDOWN:
        return OnSystemKeyDown(wParam);
    case WM_MOUSEMOVE:
        OnMouseMove(handle, lParam);
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        OnMouseButton(message == WM_LBUTTONDOWN ? InputEventType::MouseDown : InputEventType::MouseUp,
                      MouseButton::Left, lParam);
        return true;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        OnMouseButton(message == WM_RBUTTONDOWN ? InputEventType::MouseDown : InputEventType::MouseUp,
                      MouseButton::Right, lParam);
        return true;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        OnMouseButton(message == WM_MBUTTONDOWN ? InputEventType::MouseDown : InputEventType::MouseUp,
                      MouseButton::Middle, lParam);
        return true;
    case WM_MOUSEWHEEL:
        OnMouseWheel(wParam);
        return true;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return true;
    case WM_DROPFILES:
        OnDropFiles(wParam);
        return false;
    default:
        return false;
    }
}

void WindowMessageTranslator::OnKey(InputEventType::Type type, WPARAM virtualKey)
{
    // A key without a table entry is still queued, with the key code None.
    QueueInputEvent(InputEvent(type, keyTable.ToKeyCode(virtualKey), 0));
}

// Alt+F4 is left to the default procedure, which closes the window through WM_CLOSE. Alt+Enter
// toggles full screen on the release of Enter, so its press gives nothing.
bool WindowMessageTranslator::OnSystemKeyDown(WPARAM virtualKey)
{
    if (virtualKey == VK_F4)
        return false;
    if (virtualKey != VK_RETURN)
        OnKey(InputEventType::KeyDown, virtualKey);
    return true;
}

void WindowMessageTranslator::OnMouseMove(HWND handle, LPARAM lParam)
{
    // Windows sends WM_MOUSELEAVE only once per request, so the first move after each leave has to
    // ask again. That same move marks the entry, and MouseEnter is queued ahead of its MouseMove.
    // Outside the pump the entry is kept and the move is dropped.
    if (!mouseTracking)
    {
        TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, handle, 0};
        TrackMouseEvent(&track);
        mouseTracking = true;
        target.QueueInputEvent(InputEvent(InputEventType::MouseEnter));
    }
    QueueInputEvent(MouseEvent(InputEventType::MouseMove, MouseButton::None, MousePosition(lParam)));
}

// A release whose press was kept is kept too, even outside the pump: otherwise the button would
// stay pressed for the game.
void WindowMessageTranslator::OnMouseButton(InputEventType::Type type, MouseButton::Type button, LPARAM lParam)
{
    InputEvent event = MouseEvent(type, button, MousePosition(lParam));
    bool& held = buttonsHeld[static_cast<std::size_t>(button)];
    // This must come before the pump check in QueueInputEvent. A press kept during the pump and
    // released inside a message box takes this path, which also clears the mark.
    if (type == InputEventType::MouseUp && held)
    {
        held = false;
        target.QueueInputEvent(event);
        return;
    }
    // Only a press that will reach the queue is marked. One made outside the pump stays unmarked,
    // so its release is dropped too unless the pump runs by then.
    if (type == InputEventType::MouseDown && pumping)
        held = true;
    QueueInputEvent(event);
}

void WindowMessageTranslator::OnMouseWheel(WPARAM wParam)
{
    // WHEEL_DELTA is one notch, 120: a delta of 240 gives 2 and -120 gives -1. The event's
    // position is (0, 0), not the mouse's.
    int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    QueueInputEvent(MouseEvent(InputEventType::MouseWheel, MouseButton::None, Vector(), notches));
}

void WindowMessageTranslator::OnMouseLeave()
{
    // Lets the next move ask for tracking again and queue a new MouseEnter.
    mouseTracking = false;
    target.QueueInputEvent(InputEvent(InputEventType::MouseLeave));
}

void WindowMessageTranslator::OnDropFiles(WPARAM wParam)
{
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    // With this special index DragQueryFileW returns the number of dropped files instead of a
    // path.
    UINT count = DragQueryFileW(drop, AllDroppedFiles, nullptr, 0);
    if (count > 0)
    {
        std::vector<std::wstring> paths;
        for (UINT index = 0; index < count; ++index)
            paths.push_back(DroppedFile(drop, index));
        target.OnFilesDropped(paths);
    }
    // Frees the memory behind the drop handle, so it must follow the last DragQueryFileW call; the
    // target works on copied strings. It runs for an empty drop as well.
    DragFinish(drop);
}

} // namespace Kavo
