/*
 * Maps key codes to their names through a table indexed by the code, with a range check in front
 * of the look-up.
 */
#include "Kavo/application/KeyCode.h"

namespace Kavo
{

namespace
{

// The order must match the enum exactly, as the position is the code: "A" stands at 36. A name
// left out shifts all later ones and leaves a null at the end.
const char* const keyNames[KeyCode::Count] = {
    "None",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
    "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9",
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Escape", "Tab", "Control", "Shift", "Alt", "Back", "Space", "Enter", "NumpadEnter", "CapsLock", "NumLock",
    "ScrollLock", "Grave", "LBracket", "RBracket", "Semicolon", "Apostrophe", "Comma", "Period", "Slash",
    "BackSlash", "Subtract", "Equals", "NumpadAdd", "NumpadSubtract", "NumpadMultiply", "NumpadSlash",
    "NumpadPeriod", "Left", "Right", "Up", "Down", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
};

} // namespace

const char* KeyCode::GetName(int key) { return IsValid(key) ? keyNames[key] : nullptr; }

} // namespace Kavo
