#pragma once

#include <SDL.h>

namespace Win32
{

// What the X server's own key event says about Alt. SDL keeps its modifier state apart from the
// events and re-reads it from the server's keymap whenever the pointer enters or the focus comes
// in; keys that were sent to the window (not typed) are not in that keymap, so an Alt sent that
// way is dropped from SDL's state before the key it goes with. The key event's own state is right
// either way. SDL posts the system event just before the key event it makes of it.
enum class KeyEventAlt
{
    Unknown, // not a key event of the window system, or one that SDL does not report
    Up,
    Held,
};

void ReportSystemKeyEvents();
KeyEventAlt AltOfSystemEvent(const SDL_SysWMEvent& event);

} // namespace Win32
