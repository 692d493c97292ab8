/*
 * Folds the stream of input events into a stored state that the query methods read back without
 * changing it. OnInputEvent picks a handler by event type; key and button changes pass through
 * range-checked setters, while presses and releases also grow and shrink the cursor list.
 * SetCursorPosition works the other way round: it sets the stored mouse position itself and then
 * asks the mover to place the system cursor.
 */
#include "Kavo/application/InputSystem.h"

#include "Kavo/application/SystemCursorMover.h"

namespace Kavo
{

namespace
{

// Scene units are twice the render system's design units.
const float designUnitsPerSceneUnit = 0.5f;

} // namespace

InputSystem::InputSystem(SystemCursorMover* cursorMover) : cursorMover(cursorMover) {}

// Wheel, character and None events reach the default case and leave the state as it was.
void InputSystem::OnInputEvent(const InputEvent& event)
{
    switch (event.type)
    {
    case InputEventType::MouseDown:
        OnMouseDown(event);
        break;
    case InputEventType::MouseUp:
        OnMouseUp(event);
        break;
    case InputEventType::MouseMove:
        OnMouseMove(event);
        break;
    case InputEventType::MouseEnter:
        mouseOver = true;
        break;
    case InputEventType::MouseLeave:
        mouseOver = false;
        break;
    case InputEventType::KeyDown:
        SetKey(event.key, true);
        break;
    case InputEventType::KeyUp:
        SetKey(event.key, false);
        break;
    default:
        break;
    }
}

void InputSystem::OnMouseDown(const InputEvent& event)
{
    // The button and the mouse position are updated before the index is checked, so a press with a
    // negative cursor index still counts for them.
    SetButton(event.button, true);
    mousePosition = event.position;
    if (event.cursorIndex < 0)
        return;
    // Growing also fills the lower slots with unpressed cursors at (0, 0): index 2 on an empty
    // list gives three slots.
    if (!HasCursor(event.cursorIndex))
        cursors.resize(static_cast<std::size_t>(event.cursorIndex) + 1);
    Cursor& cursor = cursors[static_cast<std::size_t>(event.cursorIndex)];
    cursor.position = event.position;
    cursor.pressed = true;
}

void InputSystem::OnMouseUp(const InputEvent& event)
{
    SetButton(event.button, false);
    mousePosition = event.position;
    if (!HasCursor(event.cursorIndex))
        return;
    // Removing a slot in the middle would renumber the ones after it, so only the last is dropped.
    // With slots 0, 1 and 2, releasing 1 just marks it unpressed, and releasing 2 then leaves 0
    // and 1.
    if (static_cast<std::size_t>(event.cursorIndex) + 1 == cursors.size())
        cursors.pop_back();
    else
        cursors[static_cast<std::size_t>(event.cursorIndex)].pressed = false;
}

// A move creates no cursor: without an earlier press for its index only the mouse position
// follows.
void InputSystem::OnMouseMove(const InputEvent& event)
{
    mousePosition = event.position;
    if (HasCursor(event.cursorIndex))
        cursors[static_cast<std::size_t>(event.cursorIndex)].position = event.position;
}

void InputSystem::SetButton(MouseButton::Type button, bool pressed)
{
    if (MouseButton::IsValid(button))
        buttons[static_cast<std::size_t>(button)] = pressed;
}

void InputSystem::SetKey(KeyCode::Type key, bool pressed)
{
    if (KeyCode::IsValid(key))
        keys[static_cast<std::size_t>(key)] = pressed;
}

bool InputSystem::HasCursor(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < cursors.size();
}

bool InputSystem::IsKeyPressed(int key) const
{
    return KeyCode::IsValid(key) && keys[static_cast<std::size_t>(key)];
}

bool InputSystem::IsMouseButtonPressed(int button) const
{
    return MouseButton::IsValid(button) && buttons[static_cast<std::size_t>(button)];
}

Vector InputSystem::GetMousePosition() const { return mousePosition; }

bool InputSystem::IsMouseOver() const { return mouseOver; }

Vector InputSystem::GetCursorPosition(int index) const
{
    return HasCursor(index) ? cursors[static_cast<std::size_t>(index)].position : Vector();
}

void InputSystem::SetCursorPosition(const Vector& position)
{
    // Set at once, so GetMousePosition returns the new place without waiting for a mouse event.
    mousePosition = position;
    if (!cursorMover)
        return;
    // The mover takes design units: a scene position of (200, 100) is passed on as (100, 50).
    Vector client = cursorMover->DesignToClientPosition(position * designUnitsPerSceneUnit);
    client.Truncate();
    cursorMover->SetSystemCursorPosition(IntegerVector(static_cast<int>(client.x), static_cast<int>(client.y)));
}

} // namespace Kavo
