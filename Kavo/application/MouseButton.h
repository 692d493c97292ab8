#pragma once

namespace Kavo
{

// The mouse buttons; the values index the input system's button state and are what scripts see in
// the table "MouseButton".
struct MouseButton
{
    enum Type : int
    {
        None = 0,
        Left = 1,
        Middle = 2,
        Right = 3,
    };

    static constexpr int Count = 4;

    // True for the values 0 .. Count - 1 (scripts may pass any number).
    static bool IsValid(int button) { return button >= 0 && button < Count; }
};

// Scripts see the constants of MouseButton under this class.
class MouseButtonEnum
{
};

} // namespace Kavo
