#pragma once

#include "Kavo/gui/Control.h"

namespace Kavo
{
namespace GUI
{

// A button: a control with a pressed flag that a left click toggles, and a second set of states
// shown while it is pressed.
class Trigger : public Control
{
public:
    explicit Trigger(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool withBases) override;
    void PushControlData(bool withBases) override;

    void HandleMouseEnter(Object& source, bool& handled, const Vector& position) override;
    void HandleMouseLeave(Object& source, bool& handled, const Vector& position) override;
    void HandleMouseDown(Object& source, bool& handled, MouseButton::Type button, const Vector& position) override;
    void HandleMouseUp(Object& source, bool& handled, MouseButton::Type button, const Vector& position) override;
    void HandleMouseWheel(Object& source, bool& handled, int delta) override;
    void HandleMouseMove(Object& source, bool& handled, const Vector& position, const Vector& movement) override;

    // Shows the states that match the flag (also when it does not change) and fires
    // OnPressedStateChange once when it does.
    void SetPressed(bool pressed);
    bool IsPressed() const { return isPressed; }
    const BasicStatesPtr& GetPressedStates() const { return pressedStates; }

    virtual void FirePressedStateChange(bool pressed);

    boost::function<void()> OnPressedStateChange;

private:
    // The pressed states, or the basic ones when the model gives no pressed look: a pressed
    // trigger without one keeps its basic look and stays clickable.
    BasicStatesPtr StatesWhilePressed() const;

    BasicStatesPtr pressedStates;
    bool isPressed = false;
};

// What the game does to the owner of a focused input component when a press elsewhere takes the
// focus away: a trigger is unpressed.
void UnpressTrigger(Object& focusedObject);

} // namespace GUI
} // namespace Kavo
