#pragma once

#include "Kavo/application/KeyCode.h"
#include "Kavo/application/MouseButton.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/Switch.h"

#include <boost/function.hpp>
#include <boost/weak_ptr.hpp>

#include <string>

namespace Kavo
{
namespace GUI
{

// Shows an object: its input pipe, then its render pipe, on; hides it with both off in the same
// order. Locks others hold on these switches stay in force.
void SetShown(Object& object, bool shown);

// The base of every control: an object with eight input callbacks, an enabled switch, a parts
// root under which the control hangs its look, and the states object whose look is shown now.
// Mouse events of the parts and the keys routed to the control reach its Handle* operations
// through an IControlChildControl.
class IControl : public Object
{
public:
    class IStates;
    using StatesPtr = boost::shared_ptr<IStates>;

    using PositionCallback = boost::function<void(Vector)>;
    using ButtonCallback = boost::function<void(MouseButton::Type, Vector)>;
    using WheelCallback = boost::function<void(int)>;
    using KeyCallback = boost::function<void(KeyCode::Type)>;
    using CharacterCallback = boost::function<void(wchar_t)>;

    explicit IControl(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool withBases) override;

    // Writes the control's keys into its model; each level writes its own, then calls its base.
    virtual void PushControlData(bool withBases);
    // True for the parts root and everything below it.
    virtual bool IsOwnPart(const ObjectPtr& object) const;
    virtual void OnPressedStateChanged() {}

    virtual void HandleMouseEnter(Object& source, bool& handled, const Vector& position) = 0;
    virtual void HandleMouseLeave(Object& source, bool& handled, const Vector& position) = 0;
    virtual void HandleMouseDown(Object& source, bool& handled, MouseButton::Type button, const Vector& position) = 0;
    virtual void HandleMouseUp(Object& source, bool& handled, MouseButton::Type button, const Vector& position) = 0;
    virtual void HandleMouseWheel(Object& source, bool& handled, int delta) = 0;
    virtual void HandleMouseMove(Object& source, bool& handled, const Vector& position, const Vector& movement) = 0;
    virtual void HandleKeyDown(Object& source, bool& handled, KeyCode::Type key) = 0;
    virtual void HandleKeyUp(Object& source, bool& handled, KeyCode::Type key) = 0;
    virtual void HandleCharacter(Object& source, bool& handled, wchar_t character) = 0;
    virtual void UpdateStates() {}

    const ObjectPtr& GetPartsRoot() const { return partsRoot; }
    void SetCurrentStates(const StatesPtr& states);
    StatesPtr GetCurrentStates() const { return currentStates.lock(); }

    PositionCallback OnMouseEnter;
    PositionCallback OnMouseLeave;
    ButtonCallback OnMouseDown;
    ButtonCallback OnMouseUp;
    WheelCallback OnMouseWheel;
    KeyCallback OnKeyDown;
    KeyCallback OnKeyUp;
    CharacterCallback OnCharacter;
    Switch enabled;

private:
    ObjectPtr partsRoot;
    boost::weak_ptr<IStates> currentStates;
};

// A model-less object that holds state objects and shows one of them at a time.
class IControl::IStates : public Object
{
public:
    IStates();

    // False for a null state or the one already shown; otherwise hides the old one and shows this.
    virtual bool SetStateRequest(const ObjectPtr& state);
    // The state now shown, or null before the first request or once it is gone.
    ObjectPtr GetCurrentState() const { return currentState.lock(); }

private:
    boost::weak_ptr<Object> currentState;
};

} // namespace GUI
} // namespace Kavo
