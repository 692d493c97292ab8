#pragma once

#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"

namespace Kavo
{

class InputEvent;

namespace Components
{

// The component through which keyboard, character and pointer events travel down the object tree.
// The game hands an event to the Input component that holds the focus for its type, or else to
// the scene root's; from there each Input offers it to its object (the virtual handler, the
// script's "OnInputEvent", the object's ChildControl for keys and characters) and, unless one of
// them handled it, to the object's children. Objects without an Input are transparent.
class Input : public IComponent
{
public:
    explicit Input(Object& owner);
    // Reads nothing, not even "Enabled": an Input always starts enabled.
    Input(Object& owner, const DataStorage& data);
    ~Input() override;

    int GetUsedmemory() const override;
    std::string GetType() const override;

    // Delivers the event to the object and then, unless it was handled or a component holds the
    // focus for its type, to the children (a walk over a snapshot). The object and the component
    // are held for the whole delivery, so a handler that closes (detaches, removes) them is
    // safe. Returns whether the object, or an object below it that the event reached, handled it.
    bool ProcessInputEvent(const InputEvent& event);

protected:
    // Sets handled to stop the event at this object; empty here.
    virtual void OnInputEvent(const InputEvent& event, bool& handled);

private:
    bool OfferToObject(const InputEvent& event);
};

// Passes the event to the children of the object whose input pipe is on: to each one's Input, or
// through a child without one to its own children. Every child is visited; true when one of them
// took the event.
bool PassInputEventToChildren(Object& object, const InputEvent& event);

} // namespace Components

inline Components::Input* Object::GetInput() const
{
    return static_cast<Components::Input*>(GetCached(Components::ComponentKind::Input));
}

} // namespace Kavo
