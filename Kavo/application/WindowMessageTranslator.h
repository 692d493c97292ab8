#pragma once

#include "Kavo/application/InputEvent.h"
#include "Kavo/application/VirtualKeyTable.h"
#include "Kavo/application/WindowWinMessageHandler.h"

#include <array>

namespace Kavo
{

class WindowMessageTarget;

// Turns the render window's messages into input events for the next frame, and passes on closing,
// dropped files and the cursor. Input is kept only while the message pump runs (see SetPumping):
// messages handled at other times, such as inside a message box, give no events, except the mouse
// entering and leaving the window and the release of a button whose press was kept.
class WindowMessageTranslator : public WindowWinMessageHandler
{
public:
    explicit WindowMessageTranslator(WindowMessageTarget& target);

    bool HandleMessage(WindowWin& window, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The run loop sets this while its message pump runs.
    void SetPumping(bool pumping) { this->pumping = pumping; }
    bool IsPumping() const { return pumping; }

    // Keeps the event for the next frame only while the pump runs.
    void QueueInputEvent(const InputEvent& event);

private:
    void OnKey(InputEventType::Type type, WPARAM virtualKey);
    bool OnSystemKeyDown(WPARAM virtualKey);
    void OnMouseMove(HWND handle, LPARAM lParam);
    void OnMouseButton(InputEventType::Type type, MouseButton::Type button, LPARAM lParam);
    void OnMouseWheel(WPARAM wParam);
    void OnMouseLeave();
    void OnDropFiles(WPARAM wParam);

    WindowMessageTarget& target;
    VirtualKeyTable keyTable;
    bool pumping = false;
    bool mouseTracking = false;
    // The buttons whose press reached the queue and whose release has not yet.
    std::array<bool, MouseButton::Count> buttonsHeld{};
};

} // namespace Kavo
