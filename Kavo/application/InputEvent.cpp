/*
 * Builds input events and sorts them into mouse, key and character events by their type alone,
 * whatever the other fields hold.
 */
#include "Kavo/application/InputEvent.h"

namespace Kavo
{

InputEvent::InputEvent(InputEventType::Type type) : type(type) {}

// The cursor index is dropped, so the event does not tell which cursor it came from.
InputEvent::InputEvent(InputEventType::Type type, int /*cursorIndex*/, MouseButton::Type button,
                       const Vector& position, int wheel)
    : type(type), button(button), position(position), wheel(wheel)
{
}

InputEvent::InputEvent(InputEventType::Type type, KeyCode::Type key, wchar_t character)
    : type(type), key(key), character(character)
{
}

bool InputEvent::IsMouseEvent() const
{
    return type == InputEventType::MouseDown || type == InputEventType::MouseUp ||
           type == InputEventType::MouseMove || type == InputEventType::MouseWheel;
}

// A Character event does not count as a key event, although one constructor serves both.
bool InputEvent::IsKeyEvent() const { return type == InputEventType::KeyDown || type == InputEventType::KeyUp; }

bool InputEvent::IsCharEvent() const { return type == InputEventType::Character; }

} // namespace Kavo
