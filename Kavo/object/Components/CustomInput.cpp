/*
 * Hands an object's input events to one replaceable callback; Input does the delivery, calling
 * OnInputEvent before it offers the same event to the object's script and ChildControl.
 */
#include "Kavo/object/Components/CustomInput.h"

#include "Kavo/object/ObjectMemory.h"

namespace Kavo
{
namespace Components
{

CustomInput::CustomInput(Object& owner) : Input(owner) {}

int CustomInput::GetUsedmemory() const
{
    return Input::GetUsedmemory() + GetCallbackUsedMemory();
}

std::string CustomInput::GetType() const
{
    return "Kavo::Components::CustomInput";
}

void CustomInput::OnInputEvent(const InputEvent& event, bool& handled)
{
    if (OnEvent.empty())
        return;
    EventCallback callback = OnEvent; // it may replace itself
    callback(event, handled);
}

} // namespace Components
} // namespace Kavo
