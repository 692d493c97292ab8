#pragma once

#include "Kavo/application/InputEvent.h"
#include "Kavo/application/Vector.h"

namespace Kavo
{

class InputSystem;

// The mouse as the game sees it: its position and the one before the last move, in scene units.
// The button queries and the cursor moves go through the input system it is attached to.
class Mouse
{
public:
    // The application attaches its input system once it has made one; until then no button is
    // pressed and SetPosition moves no cursor.
    void AttachInputSystem(InputSystem* system);

    void OnInputEvent(const InputEvent& event);

    Vector GetPosition() const;
    Vector GetPreviousPosition() const;
    void SetPosition(const Vector& position);

    bool IsButtonPressed() const;
    bool IsLeftButtonPressed() const;
    bool IsMiddleButtonPressed() const;
    bool IsRightButtonPressed() const;

private:
    bool IsPressed(MouseButton::Type button) const;

    Vector position;
    Vector previousPosition;
    InputSystem* inputSystem = nullptr;
};

} // namespace Kavo
