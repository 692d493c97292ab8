/*
 * Tracks the mouse position from MouseMove events and passes button queries and cursor moves on to
 * the attached input system.
 */
#include "Kavo/application/Mouse.h"

#include "Kavo/application/InputSystem.h"

namespace Kavo
{

void Mouse::AttachInputSystem(InputSystem* system) { inputSystem = system; }

void Mouse::OnInputEvent(const InputEvent& event)
{
    if (event.type != InputEventType::MouseMove)
        return;
    // The old position must be saved before it is overwritten, or both fields would hold the new
    // one.
    previousPosition = position;
    position = event.position;
}

Vector Mouse::GetPosition() const { return position; }

Vector Mouse::GetPreviousPosition() const { return previousPosition; }

void Mouse::SetPosition(const Vector& newPosition)
{
    // previousPosition stays as it is here: SetPosition to (50, 50) and then a move event to (52,
    // 50) leave (50, 50) as the previous position.
    position = newPosition;
    if (inputSystem)
        inputSystem->SetCursorPosition(newPosition);
}

bool Mouse::IsButtonPressed() const
{
    return IsLeftButtonPressed() || IsMiddleButtonPressed() || IsRightButtonPressed();
}

bool Mouse::IsLeftButtonPressed() const { return IsPressed(MouseButton::Left); }

bool Mouse::IsMiddleButtonPressed() const { return IsPressed(MouseButton::Middle); }

bool Mouse::IsRightButtonPressed() const { return IsPressed(MouseButton::Right); }

bool Mouse::IsPressed(MouseButton::Type button) const
{
    return inputSystem && inputSystem->IsMouseButtonPressed(button);
}

} // namespace Kavo
