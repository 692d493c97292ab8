#pragma once

namespace Kavo
{

// What an input event reports. The values are those scripts see in the table "InputEventType".
struct InputEventType
{
    enum Type : int
    {
        None = 0,
        MouseDown = 1,
        MouseUp = 2,
        MouseMove = 3,
        MouseWheel = 4,
        MouseEnter = 5,
        MouseLeave = 6,
        KeyDown = 7,
        KeyUp = 8,
        Character = 9,
    };
};

// Scripts see the constants of InputEventType under this class.
class InputEventTypeEnum
{
};

} // namespace Kavo
