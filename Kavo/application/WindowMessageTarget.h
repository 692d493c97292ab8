#pragma once

#include "Kavo/application/InputEvent.h"

#include <string>
#include <vector>

namespace Kavo
{

// What the translation of window messages hands on: the application implements it.
class WindowMessageTarget
{
public:
    virtual ~WindowMessageTarget() = default;

    // Appends the event to the input queue of the next frame.
    virtual void QueueInputEvent(const InputEvent& event) = 0;
    // The window's close request (the close button, Alt+F4).
    virtual void Close() = 0;
    virtual void OnFilesDropped(const std::vector<std::wstring>& paths) = 0;
    // Shows the current operating-system cursor, or none while the mouse is inside the client area
    // and the system cursor is hidden.
    virtual void ApplySystemCursor(bool insideClient) = 0;
};

} // namespace Kavo
