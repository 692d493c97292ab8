#pragma once

#include "platform/win32/Win32Types.h"

namespace Kavo
{

class WindowWin;

// Receives every message of the render window while attached to it.
class WindowWinMessageHandler
{
public:
    virtual ~WindowWinMessageHandler() = default;

    // True when the message was handled; otherwise the default window procedure gets it.
    virtual bool HandleMessage(WindowWin& window, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

} // namespace Kavo
