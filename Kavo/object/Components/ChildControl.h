#pragma once

#include "Kavo/application/KeyCode.h"
#include "Kavo/object/Components/ChildListener.h"
#include "Kavo/object/Object.h"

#include <cstdint>

namespace Kavo
{
namespace Components
{

class Script;

// Lets an object hear what happens below it: children attached and detached, descendants moved,
// turned, scaled, re-anchored or faded, the mouse over their shapes, and the keys and characters
// that its own Input receives. Each event goes to the virtual handler (which derived controls
// override), then to the owner's script handler of the same name, whose boolean answer decides;
// an event nobody claims goes on to the ChildControl of the next ancestor that has one, always
// with the object where it began.
//
// A disabled ChildControl passes attach and detach on to its ancestors and swallows every other
// event. A script handler that fails or does not answer with a boolean is reported and counts as
// not handled, so the event goes on.
class ChildControl : public ChildListener
{
public:
    explicit ChildControl(Object& owner);
    // Reads no keys, not even "Enabled".
    ChildControl(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    std::string GetType() const override;

    // Child events start at the nearest ancestor ChildControl of the object concerned (for an
    // attach the new parent's, for a detach the former parent's); key events at the object's own.
    void DispatchChildAttach(Object& object);
    void DispatchChildDetach(Object& object);
    // The transform values are those from before the change.
    void DispatchChildPositionChange(Object& object, const Vector& position) override;
    void DispatchChildAnchorChange(Object& object, const Anchor& anchor) override;
    void DispatchChildAngleChange(Object& object, Angle angle) override;
    void DispatchChildScaleChange(Object& object, const Scale& scale) override;
    void DispatchChildAlphaChange(Object& object, Alpha alpha) override;
    void DispatchChildMouseEnter(Object& object, const Vector& position) override;
    void DispatchChildMouseLeave(Object& object, const Vector& position) override;
    void DispatchChildMouseDown(Object& object, MouseButton::Type button, const Vector& position) override;
    void DispatchChildMouseUp(Object& object, MouseButton::Type button, const Vector& position) override;
    void DispatchChildMouseWheel(Object& object, int wheel) override;
    void DispatchChildMouseMove(Object& object, const Vector& position, const Vector& movement) override;
    void DispatchKeyDown(Object& object, KeyCode::Type key);
    void DispatchKeyUp(Object& object, KeyCode::Type key);
    void DispatchCharacter(Object& object, wchar_t character);

    // The ChildControl of the owner's nearest ancestor that has one, or null.
    ChildControl* GetParentController() const;

    enum class Event : std::uint8_t
    {
        ChildAttach,
        ChildDetach,
        ChildPositionChange,
        ChildAnchorChange,
        ChildAngleChange,
        ChildScaleChange,
        ChildAlphaChange,
        ChildMouseEnter,
        ChildMouseLeave,
        ChildMouseDown,
        ChildMouseUp,
        ChildMouseWheel,
        ChildMouseMove,
        KeyDown,
        KeyUp,
        Character,
    };
    static constexpr int EventCount = 16;
    // The script handler's name ("OnChildAttach", ..., "OnKeyDown", "OnKeyUp", "OnCharacter").
    static const char* GetHandlerName(Event event);

protected:
    // Empty here; set handled to claim the event.
    virtual void OnChildAttach(Object& object, bool& handled);
    virtual void OnChildDetach(Object& object, bool& handled);
    virtual void OnChildPositionChange(Object& object, bool& handled, const Vector& position);
    virtual void OnChildAnchorChange(Object& object, bool& handled, const Anchor& anchor);
    virtual void OnChildAngleChange(Object& object, bool& handled, const Angle& angle);
    virtual void OnChildScaleChange(Object& object, bool& handled, const Scale& scale);
    virtual void OnChildAlphaChange(Object& object, bool& handled, const Alpha& alpha);
    virtual void OnChildMouseEnter(Object& object, bool& handled, const Vector& position);
    virtual void OnChildMouseLeave(Object& object, bool& handled, const Vector& position);
    virtual void OnChildMouseDown(Object& object, bool& handled, MouseButton::Type button, const Vector& position);
    virtual void OnChildMouseUp(Object& object, bool& handled, MouseButton::Type button, const Vector& position);
    virtual void OnChildMouseWheel(Object& object, bool& handled, int wheel);
    virtual void OnChildMouseMove(Object& object, bool& handled, const Vector& position, const Vector& movement);
    virtual void OnKeyDown(Object& object, bool& handled, KeyCode::Type key);
    virtual void OnKeyUp(Object& object, bool& handled, KeyCode::Type key);
    virtual void OnCharacter(Object& object, bool& handled, wchar_t character);

private:
    template <typename CallVirtual, typename CallScript>
    void Dispatch(Event event, Object& object, const CallVirtual& callVirtual, const CallScript& callScript);
    template <typename CallVirtual, typename CallScript>
    ChildControl* DispatchHere(Event event, const CallVirtual& callVirtual, const CallScript& callScript);
    // Whether the script has the event's handler, from the table of handler names; the table is
    // built at the first look and again whenever the script's instance changed.
    bool ScriptListens(Event event, const Script& script);

    std::uint64_t tableInstanceId = 0;
    std::uint16_t handlerTable = 0;
    bool tableBuilt = false;
};

} // namespace Components

inline Components::ChildControl* Object::GetChildControl() const
{
    return static_cast<Components::ChildControl*>(GetCached(Components::ComponentKind::ChildControl));
}

} // namespace Kavo
