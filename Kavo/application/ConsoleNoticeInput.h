#pragma once

#include "Kavo/application/KeyCode.h"
#include "Kavo/application/MouseButton.h"

namespace Kavo
{

class InputEvent;

// What the console, shown to the player as a notice of error rows, does with input: while it is
// open the first press of a mouse button or a key closes it, and the wheel turns nothing. What
// belongs to the closing press reaches nothing else either: the button's release; the key's
// repeats, its typed characters and its release. A later press of anything else ends that hold, so
// a release the window never reported cannot keep eating input. Mouse moves are never taken.
class ConsoleNoticeInput
{
public:
    void Open() { open = true; }
    // Closed without a press (the console was hidden another way); a hold already begun goes on.
    void Close() { open = false; }
    bool IsOpen() const { return open; }

    // Whether the event is the notice's and must reach nothing else; a press closes an open notice.
    bool Take(const InputEvent& event);

private:
    bool TakeHeld(const InputEvent& event);
    void EndHold();

    bool open = false;
    // The press that closed the notice, while it is held.
    bool holdingButton = false;
    MouseButton::Type heldButton = MouseButton::None;
    bool holdingKey = false;
    KeyCode::Type heldKey = KeyCode::None;
};

} // namespace Kavo
