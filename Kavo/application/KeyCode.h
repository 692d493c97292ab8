#pragma once

namespace Kavo
{

// The keys the engine knows; the values index the input system's key state and are what scripts see
// in the table "KeyCode", under the same names.
struct KeyCode
{
    enum Type : int
    {
        None = 0,
        F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
        // The digit keys of the main keyboard.
        Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
        Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
        A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
        Escape, Tab, Control, Shift, Alt, Back, Space, Enter, NumpadEnter, CapsLock, NumLock, ScrollLock,
        Grave, LBracket, RBracket, Semicolon, Apostrophe, Comma, Period, Slash, BackSlash, Subtract, Equals,
        NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadSlash, NumpadPeriod,
        Left, Right, Up, Down, Insert, Delete, Home, End, PageUp, PageDown,
    };

    static constexpr int Count = PageDown + 1;

    // True for the values 0 .. Count - 1 (scripts may pass any number).
    static bool IsValid(int key) { return key >= 0 && key < Count; }

    // The name of a valid key code ("Enter" for Enter); null for any other value.
    static const char* GetName(int key);
};

// Scripts see the constants of KeyCode under this class.
class KeyCodeEnum
{
};

} // namespace Kavo
