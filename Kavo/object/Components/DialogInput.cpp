/*
 * Turns Enter and Escape into a dialog's accept and cancel actions, with the key mapping in a free
 * function that needs no component.
 */
#include "Kavo/object/Components/DialogInput.h"

#include "Kavo/application/InputEvent.h"

namespace Kavo
{

namespace
{

void RunCopy(const boost::function<void()>& action)
{
    if (action.empty())
        return;
    boost::function<void()> copy = action;
    copy();
}

} // namespace

bool HandleDialogKey(KeyCode::Type key, const boost::function<void()>& accept, const boost::function<void()>& cancel)
{
    if (key == KeyCode::Enter)
    {
        // Enter is claimed even when accept is empty and nothing runs.
        RunCopy(accept);
        return true;
    }
    if (key == KeyCode::Escape)
    {
        RunCopy(cancel);
        return true;
    }
    return false;
}

namespace Components
{

DialogInput::DialogInput(Object& owner, const Callback& onEnter, const Callback& onEscape)
    : Input(owner), onEnter(onEnter), onEscape(onEscape)
{
}

std::string DialogInput::GetType() const
{
    return "Kavo::Components::DialogInput";
}

void DialogInput::OnInputEvent(const InputEvent& event, bool& handled)
{
    // The type is tested first, so the KeyUp of the same press runs nothing. A flag that is
    // already set stays set.
    if (event.type == InputEventType::KeyDown && HandleDialogKey(event.key, onEnter, onEscape))
        handled = true;
}

} // namespace Components
} // namespace Kavo
