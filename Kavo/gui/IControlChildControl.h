#pragma once

#include "Kavo/object/Components/ChildControl.h"

namespace Kavo
{
namespace GUI
{
class IControl;

namespace Components
{

// Passes the mouse events of the control's own parts, and every key event routed to the control,
// to the control's handlers while the control is enabled.
class IControlChildControl : public Kavo::Components::ChildControl
{
public:
    explicit IControlChildControl(IControl& owner);

    std::string GetType() const override { return "Kavo::GUI::Components::IControlChildControl"; }
    bool IsOwnPart(Object& source) const;

protected:
    void OnChildMouseEnter(Object& object, bool& handled, const Vector& position) override;
    void OnChildMouseLeave(Object& object, bool& handled, const Vector& position) override;
    void OnChildMouseDown(Object& object, bool& handled, MouseButton::Type button, const Vector& position) override;
    void OnChildMouseUp(Object& object, bool& handled, MouseButton::Type button, const Vector& position) override;
    void OnChildMouseWheel(Object& object, bool& handled, int wheel) override;
    void OnChildMouseMove(Object& object, bool& handled, const Vector& position, const Vector& movement) override;
    void OnKeyDown(Object& object, bool& handled, KeyCode::Type key) override;
    void OnKeyUp(Object& object, bool& handled, KeyCode::Type key) override;
    void OnCharacter(Object& object, bool& handled, wchar_t character) override;

private:
    bool AcceptsMouseFrom(Object& source) const;

    IControl& control;
};

} // namespace Components
} // namespace GUI
} // namespace Kavo
