#pragma once

#include "Kavo/gui/Trigger.h"
#include "Kavo/object/Components/Input.h"

#include <set>
#include <vector>

namespace Kavo
{
class InputEvent;

namespace GUI
{

// A single-line text entry field: a trigger whose pressed state means that it is being edited.
// While pressed its TextBoxInput holds the game's focus for key-down and character events and the
// cursor is shown in the caption.
class TextBox : public Trigger
{
public:
    // Called with the new text whenever it changed. Code that needs no argument binds a function
    // without one (boost::bind ignores the extra argument).
    using TextChangeCallback = boost::function<void(const std::wstring&)>;
    // Receives the candidate text and the index at which the typed character will stand.
    using Validator = boost::function<bool(const std::wstring&, int)>;

    explicit TextBox(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool withBases) override;
    void PushControlData(bool withBases) override;
    void OnPressedStateChanged() override;
    void SetWideText(const std::wstring& newText) override;

    void SetTextAndMoveCursor(const std::wstring& newText, int delta);
    void SetCursorPosition(int index);
    void MoveCursor(int delta) { SetCursorPosition(cursorIndex + delta); }
    int GetCursorPosition() const { return cursorIndex; }
    void PlaceCursor();

    void SetAllowedChars(const std::string& utf8);
    void AddTextValidator(const Validator& validator) { validators.push_back(validator); }
    const ObjectPtr& GetCursorObject() const { return cursor; }
    void SetReadOnly() { isReadOnly = true; }
    bool IsReadOnly() const { return isReadOnly; }
    float GetMaxLength() const { return maxLength; }
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const;
    // The editing rules; never sets handled.
    virtual void HandleTextInput(const InputEvent& event, bool& handled);

    TextChangeCallback onTextChange;

private:
    void TypeCharacter(const std::wstring& current, wchar_t character);
    bool FitsWidth(const std::wstring& candidate);
    void ShowCursor(bool shown);
    void RestartCursorAnimation();

    float maxLength = 0;
    int cursorIndex = -1;
    std::set<wchar_t> allowedChars;
    std::vector<Validator> validators;
    bool isReadOnly = false;
    ObjectPtr cursor;
};

namespace Components
{

// The text box's input: while it holds the game's focus it hands key-downs and characters to the
// box's editing, then to its callbacks.
class TextBoxInput : public Kavo::Components::Input
{
public:
    explicit TextBoxInput(Object& owner);
    TextBoxInput(Object& owner, const DataStorage& data);

    std::string GetType() const override { return "Kavo::GUI::Components::TextBoxInput"; }

    boost::function<void(KeyCode::Type)> keyDownCallback;
    boost::function<void(wchar_t)> characterCallback;

protected:
    void OnInputEvent(const InputEvent& event, bool& handled) override;
};

} // namespace Components
} // namespace GUI
} // namespace Kavo
