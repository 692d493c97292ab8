#pragma once

#include "Kavo/application/InputEvent.h"
#include "Kavo/application/Vector.h"

#include <array>
#include <vector>

namespace Kavo
{

class SystemCursorMover;

// The state of keys, mouse buttons, the mouse and the cursors, kept up to date by the events the
// frame dispatches. Positions are scene units.
class InputSystem
{
public:
    // Without a mover, SetCursorPosition only changes the mouse position.
    explicit InputSystem(SystemCursorMover* cursorMover = nullptr);

    void OnInputEvent(const InputEvent& event);

    // Values outside the key codes or buttons (scripts may pass any number) are never pressed.
    bool IsKeyPressed(int key) const;
    bool IsMouseButtonPressed(int button) const;
    Vector GetMousePosition() const;
    bool IsMouseOver() const;
    // (0, 0) when there is no cursor of that index.
    Vector GetCursorPosition(int index) const;

    // Moves the mouse position and the operating-system cursor to a position in scene units.
    void SetCursorPosition(const Vector& position);

private:
    struct Cursor
    {
        Vector position;
        bool pressed = false;
    };

    void OnMouseDown(const InputEvent& event);
    void OnMouseUp(const InputEvent& event);
    void OnMouseMove(const InputEvent& event);
    void SetButton(MouseButton::Type button, bool pressed);
    void SetKey(KeyCode::Type key, bool pressed);
    bool HasCursor(int index) const;

    SystemCursorMover* cursorMover;
    std::array<bool, KeyCode::Count> keys{};
    std::array<bool, MouseButton::Count> buttons{};
    Vector mousePosition;
    bool mouseOver = false;
    std::vector<Cursor> cursors;
};

} // namespace Kavo
