#pragma once

#include "Kavo/application/InputEventType.h"
#include "Kavo/application/KeyCode.h"
#include "Kavo/application/MouseButton.h"
#include "Kavo/application/Vector.h"

namespace Kavo
{

// One piece of user input: made by the window in window pixels, converted to scene units by the
// frame before anything else sees it. A plain value.
class InputEvent
{
public:
    explicit InputEvent(InputEventType::Type type = InputEventType::None);
    // Every event of this program comes from its one mouse: the cursor index is always 0.
    InputEvent(InputEventType::Type type, int cursorIndex, MouseButton::Type button, const Vector& position,
               int wheel);
    InputEvent(InputEventType::Type type, KeyCode::Type key, wchar_t character);

    // MouseDown, MouseUp, MouseMove and MouseWheel; not MouseEnter or MouseLeave.
    bool IsMouseEvent() const;
    bool IsKeyEvent() const;
    bool IsCharEvent() const;

    InputEventType::Type type = InputEventType::None;
    int cursorIndex = 0;
    MouseButton::Type button = MouseButton::None;
    Vector position;
    // Whole wheel notches, positive away from the user.
    int wheel = 0;
    KeyCode::Type key = KeyCode::None;
    // One whole code point (a wchar_t holds any of them here).
    wchar_t character = 0;
};

} // namespace Kavo
