/*
 * Decides which input events a notice swallows, from two pieces of state: whether it is open, and
 * which press closed it and is still held. Take asks TakeHeld first, so the follow-ups of the
 * closing press are swallowed even after the notice has closed. Other events matter only while it
 * is open.
 */
#include "Kavo/application/ConsoleNoticeInput.h"

#include "Kavo/application/InputEvent.h"

namespace Kavo
{

bool ConsoleNoticeInput::Take(const InputEvent& event)
{
    // If the notice opens again while the closing key is still down, this order takes the key's
    // repeats without closing it again.
    if (TakeHeld(event))
        return true;
    if (!open)
        return false;
    switch (event.type)
    {
    case InputEventType::MouseDown:
        open = false;
        holdingButton = true;
        heldButton = event.button;
        return true;
    case InputEventType::KeyDown:
        open = false;
        holdingKey = true;
        heldKey = event.key;
        return true;
    case InputEventType::MouseUp:
    case InputEventType::MouseWheel:
    case InputEventType::KeyUp:
    case InputEventType::Character:
        return true;
    default:
        return false;
    }
}

bool ConsoleNoticeInput::TakeHeld(const InputEvent& event)
{
    switch (event.type)
    {
    case InputEventType::MouseUp:
        if (holdingButton && event.button == heldButton)
        {
            holdingButton = false;
            return true;
        }
        return false;
    case InputEventType::KeyDown:
        if (holdingKey && event.key == heldKey)
            return true; // the closing key's repeats
        EndHold();
        return false;
    case InputEventType::MouseDown:
        EndHold();
        return false;
    case InputEventType::Character:
        // The event is not matched to a key, so typed characters are taken for as long as the hold
        // lasts.
        return holdingKey;
    case InputEventType::KeyUp:
        if (holdingKey && event.key == heldKey)
        {
            holdingKey = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ConsoleNoticeInput::EndHold()
{
    holdingButton = false;
    holdingKey = false;
}

} // namespace Kavo
