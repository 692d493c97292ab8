/*
 * Reads the state of Alt from the X11 key event that SDL passes along, once ReportSystemKeyEvents
 * has switched on SDL's system events.
 */
#include "platform/win32/Win32KeyEventState.h"

#include <SDL_syswm.h>

namespace Win32
{

void ReportSystemKeyEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

KeyEventAlt AltOfSystemEvent(const SDL_SysWMEvent& event)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!event.msg || event.msg->subsystem != SDL_SYSWM_X11)
        return KeyEventAlt::Unknown;
    const XEvent& x11 = event.msg->msg.x11.event;
    if (x11.type != KeyPress && x11.type != KeyRelease)
        return KeyEventAlt::Unknown;
    // X11 gives the modifiers as they were just before the event, so the press of a Mod1 key
    // itself reads Up and its release reads Held.
    return (x11.xkey.state & Mod1Mask) ? KeyEventAlt::Held : KeyEventAlt::Up;
#else
    (void)event;
    return KeyEventAlt::Unknown;
#endif
}

} // namespace Win32
