#pragma once

#include "Kavo/gui/IControl.h"

#include <string>

namespace Kavo
{
class Text;

namespace GUI
{

// A control whose look is five state objects (default, hover, pressed, drag, disabled), one shown
// at a time, and an optional caption drawn above them. The mouse handlers switch the shown state
// as the pointer enters, leaves, presses and releases; `enabled` switches between default and
// disabled. A release acts (calls OnMouseUp, toggles a trigger) only when the press of its button
// began on the control's own parts: a press made elsewhere, or one that closed the screen the
// control replaced, changes only the look.
class Control : public IControl
{
public:
    class States;
    using BasicStatesPtr = boost::shared_ptr<States>;
    using TextPtr = boost::shared_ptr<Text>;

    explicit Control(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool withBases) override;
    void PushControlData(bool withBases) override;
    bool IsOwnPart(const ObjectPtr& object) const override;

    void HandleMouseEnter(Object& source, bool& handled, const Vector& position) override;
    void HandleMouseLeave(Object& source, bool& handled, const Vector& position) override;
    void HandleMouseDown(Object& source, bool& handled, MouseButton::Type button, const Vector& position) override;
    void HandleMouseUp(Object& source, bool& handled, MouseButton::Type button, const Vector& position) override;
    void HandleMouseWheel(Object& source, bool& handled, int delta) override;
    void HandleMouseMove(Object& source, bool& handled, const Vector& position, const Vector& movement) override;
    void HandleKeyDown(Object& source, bool& handled, KeyCode::Type key) override;
    void HandleKeyUp(Object& source, bool& handled, KeyCode::Type key) override;
    void HandleCharacter(Object& source, bool& handled, wchar_t character) override;
    void UpdateStates() override;

    // Without a caption these answer an empty text and write one warning row per control.
    void SetText(const std::string& utf8);
    std::string GetText() const;
    const std::wstring& GetWideText() const;
    virtual void SetWideText(const std::wstring& newText);
    const TextPtr& GetTextObject() const { return text; }
    // The caption as an object (scripts see it as the Text it is); null when there is none.
    ObjectPtr GetCaptionObjectForScripts() const { return CaptionObject(); }
    const BasicStatesPtr& GetBasicStates() const { return basicStates; }

protected:
    // Whether the press that the release of the button ends began on the control's own parts (or
    // its caption). Without a game base, which knows where presses began, every release counts.
    bool PressBeganHere(MouseButton::Type button) const;
    // The current states as Control's states (null when none).
    BasicStatesPtr GetCurrentControlStates() const;
    // A new States object under the parts root, its state objects made from the record's keys.
    BasicStatesPtr CreateStates(const DataStorage* record);
    // The record of the states' objects' model paths relative to this control's model.
    DataStorage MakeStatesRecord(const States& states) const;
    // True, with a warning row the first time, when there is no caption.
    bool LacksCaption(const char* operation) const;
    // The caption as an object of the tree (null when there is none).
    ObjectPtr CaptionObject() const;

private:
    void LoadCaption(const Model& model);
    void DrawCaptionAboveLook();
    bool IsWithinText(const Object& object) const;

    BasicStatesPtr basicStates;
    TextPtr text;
    mutable bool reportedNoCaption = false;
};

// The five state objects of a control; it owns them as its children.
class Control::States : public IControl::IStates
{
public:
    void SetStateObjects(const ObjectPtr& disabledState, const ObjectPtr& defaultState, const ObjectPtr& hoverState,
                         const ObjectPtr& pressedState, const ObjectPtr& dragState);

    ObjectPtr disabled;
    ObjectPtr default_;
    ObjectPtr hover;
    ObjectPtr pressed;
    ObjectPtr drag;
};

// True when the object is `ancestor` or lies below it; never for a null ancestor.
bool IsWithin(const Object& object, const Object* ancestor);
bool IsWithin(const Object& object, const ObjectPtr& ancestor);

} // namespace GUI
} // namespace Kavo
