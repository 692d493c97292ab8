/*
 * Turns key and character events into edits of a caption and keeps a cursor object beside the
 * right character. Pressing the box takes the game's focus for both event types; TextBoxInput then
 * passes focused events to HandleTextInput, which edits a copy of the text. SetTextAndMoveCursor
 * writes the result to the caption, corrects the cursor index and reports a change. The index is
 * the shared state: -1 occurs only as "no position yet", otherwise it counts the characters before
 * the cursor. PlaceCursor turns it into a position on screen.
 */
#include "Kavo/gui/TextBox.h"

#include "Kavo/application/IGame.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/object/Components/Render.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/SpriteAnimation.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/IFont.h"
#include "Kavo/render/Text.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <algorithm>

namespace Kavo
{
namespace GUI
{

TextBox::TextBox(const std::string& modelPath) : Trigger(modelPath)
{
    // Virtual calls made while Trigger is being constructed do not reach TextBox, so this level
    // pulls its own data once Trigger's part is done.
    PullData(false);
}

bool TextBox::PullDataFrom(Model& model, bool withBases)
{
    bool result = true;
    if (withBases)
        result = Trigger::PullDataFrom(model, true);
    // The old cursor is dropped first, so pulling from a model without "Cursor" leaves the box
    // without one.
    cursor.reset();
    if (model.Has("Cursor"))
        cursor = CreateObject(model.GetDataHolding("Cursor").GetPath("Cursor"), false);
    // The limit is a width compared with the caption's size, not a number of characters; 0 means
    // no limit.
    maxLength = static_cast<float>(model.GetInheritedUnsigned("MaxLength", 0));
    isReadOnly = model.GetInheritedBool("IsReadOnly", false);
    if (cursor)
    {
        const ObjectPtr caption = CaptionObject();
        if (caption)
            cursor->AttachTo(caption);
        else
            LacksCaption("the cursor");
        ShowCursor(false);
    }
    SetIgnoreOnPush(AddComponent<Components::TextBoxInput>("Input"), true);
    // The trigger level loaded the flag before this level could hear it.
    if (IsPressed())
        OnPressedStateChanged();
    return result;
}

void TextBox::PushControlData(bool withBases)
{
    // The cursor is taken out of the object tree while the trigger level pushes, because it is
    // recorded by path under "Cursor" and PullDataFrom creates it anew from there. It goes back
    // only if it had a parent before.
    const ObjectPtr cursorParent = cursor ? cursor->GetParent() : ObjectPtr();
    if (cursorParent)
        cursor->Detach();
    Trigger::PushControlData(withBases);
    if (cursorParent)
        cursor->AttachTo(cursorParent);
    DataStorage& data = GetModel().GetData();
    if (cursor)
    {
        const std::string& path = cursor->GetModel().GetPath();
        const std::string relative = MakeRelativeModelPath(path, GetModel());
        // A cursor made from the box's own model has no relative form: its full path keeps it.
        data.Set("Cursor", relative.empty() ? path : relative);
    }
    data.Set("MaxLength", maxLength, 0.0f);
    data.Set("IsReadOnly", isReadOnly, false);
}

void TextBox::ShowCursor(bool shown)
{
    if (cursor)
        if (Kavo::Components::Render* render = cursor->GetRender())
            render->enabled.Set(shown);
}

void TextBox::OnPressedStateChanged()
{
    // A read-only box can still be pressed, but it neither takes the focus nor shows its cursor.
    if (isReadOnly)
        return;
    IGame* game = GetGame();
    Kavo::Components::Input* own = GetInput();
    // Let go, the box gives up only the keys it holds: another part (a dialog on top) keeps its own.
    if (game)
        for (const InputEventType::Type type : {InputEventType::KeyDown, InputEventType::Character})
            if (IsPressed() || game->GetFocusedInputComponent(type) == own)
                game->SetFocusedInputComponent(type, IsPressed() ? own : nullptr);
    ShowCursor(IsPressed());
}

void TextBox::SetWideText(const std::wstring& newText)
{
    SetTextAndMoveCursor(newText, 0);
}

void TextBox::SetTextAndMoveCursor(const std::wstring& newText, int delta)
{
    if (LacksCaption("SetText"))
        return;
    const TextPtr& caption = GetTextObject();
    const std::wstring oldText = caption->GetWideText();
    // The caption keeps at most Text::MaxCharacters of it.
    caption->SetWideText(newText);
    // Compares what the caption really holds, not what was asked for: if the caption cuts the new
    // text down to the old one, no change is reported.
    const bool differs = caption->GetWideText() != oldText;
    const int length = static_cast<int>(caption->GetWideText().size());
    // The index is brought into the new text before delta is applied. With the cursor at 3, a new
    // text of one character and delta -1, it goes 3, 1, 0; without this step it would go to 2 and
    // be clamped to 1.
    if (newText.empty())
        SetCursorPosition(-1);
    else if (cursorIndex > length)
        SetCursorPosition(length);
    MoveCursor(delta);
    // The callback gets its own copy, so it may set the text again without altering the string it
    // is reading.
    if (differs && onTextChange)
        onTextChange(std::wstring(caption->GetWideText()));
}

// Clamps the index to 0..length: in a text of 5 characters 9 becomes 5 and -3 becomes 0. In an
// empty box -1 is kept and any other value becomes 0. The cursor is placed even when the index
// stays the same, since the characters around it may have changed.
void TextBox::SetCursorPosition(int index)
{
    if (index != cursorIndex)
        RestartCursorAnimation();
    const int length = static_cast<int>(GetWideText().size());
    if (length == 0)
        cursorIndex = index == -1 ? -1 : 0;
    else
        cursorIndex = std::max(0, std::min(index, length));
    PlaceCursor();
}

// A blinking cursor shows at once after a move.
void TextBox::RestartCursorAnimation()
{
    if (!cursor || !dynamic_cast<Kavo::Components::Sprite*>(cursor->GetRender()))
        return;
    for (const Object::ComponentPtr& component : cursor->WalkComponents(Kavo::Components::ComponentKind::Update))
        if (auto* animation = dynamic_cast<Kavo::Components::SpriteAnimation*>(component.get()))
            animation->SetFrameTo(0);
}

void TextBox::PlaceCursor()
{
    const TextPtr& caption = GetTextObject();
    Kavo::Components::Transform* transform = cursor ? cursor->GetTransform() : nullptr;
    if (!caption || !transform)
        return;
    // Mark-up is not drawn, so the caption may have fewer characters than its text.
    const int drawn = static_cast<int>(caption->GetCharacterCount());
    // With 10 characters of text, 7 of them drawn, and the cursor at 9, the index becomes 7. That
    // is after the last drawn character, so the cursor goes to the x of character 6 plus its
    // width.
    const int index = std::min(cursorIndex, drawn);
    if (index <= 0)
    {
        transform->SetPosition(Vector(0, 0));
        return;
    }
    // Starting from the current position means that only x changes and the cursor keeps its
    // height.
    Vector position = transform->GetPosition();
    const bool afterLast = index == drawn;
    const Kavo::Components::Sprite* character = caption->GetCharacter(static_cast<std::uint32_t>(afterLast ? index - 1 : index));
    if (!character)
        return;
    const Kavo::Components::Transform* placed = character->GetObjectConst().GetTransform();
    position.x = placed ? placed->GetPosition().x : 0;
    if (afterLast)
        position.x += character->GetGlobalSize().x;
    transform->SetPosition(position);
}

void TextBox::SetAllowedChars(const std::string& utf8)
{
    const std::wstring characters = Utf8ToWide(utf8);
    // An empty set means no restriction: TypeCharacter consults it only when it has entries.
    allowedChars = std::set<wchar_t>(characters.begin(), characters.end());
}

void TextBox::SetVisible(bool visible)
{
    if (Kavo::Components::Transform* transform = GetTransform())
        transform->SetAlpha(Alpha(visible ? 1.0f : 0.0f));
    ShowCursor(visible);
}

bool TextBox::IsVisible() const
{
    const Kavo::Components::Transform* transform = GetTransform();
    // Visibility is stored as alpha, so a half transparent box counts as visible.
    return transform && float(transform->GetAlpha()) > 0;
}

void TextBox::HandleTextInput(const InputEvent& event, bool&)
{
    if (isReadOnly || LacksCaption("typing"))
        return;
    std::wstring text = GetWideText();
    const int length = static_cast<int>(text.size());
    const int k = cursorIndex;
    switch (event.key)
    {
    case KeyCode::Escape:
    case KeyCode::Enter:
        break;
    case KeyCode::Back:
        // In "abcd" with the cursor at 2, "b" goes and the cursor moves to 1 before the text is
        // set. With the cursor at 4 the shortened text has 3 characters, so no move is made here
        // and SetTextAndMoveCursor clamps 4 to 3.
        if (k > 0 && k <= length)
        {
            text.erase(static_cast<std::size_t>(k - 1), 1);
            if (k <= static_cast<int>(text.size()))
                MoveCursor(-1);
            SetWideText(text);
        }
        break;
    case KeyCode::Left:
        if (k > 0)
            MoveCursor(-1);
        break;
    case KeyCode::Right:
        if (k < length)
            MoveCursor(+1);
        break;
    case KeyCode::Delete:
        // The character after the cursor goes and the index stays. Removing the only character
        // empties the text, which sets the index to -1.
        if (k >= 0 && k < length)
        {
            text.erase(static_cast<std::size_t>(k), 1);
            SetWideText(text);
        }
        break;
    case KeyCode::Home:
        SetCursorPosition(0);
        break;
    case KeyCode::End:
        SetCursorPosition(length);
        break;
    default:
        TypeCharacter(text, event.character);
        break;
    }
    PlaceCursor();
}

void TextBox::TypeCharacter(const std::wstring& current, wchar_t character)
{
    // Codes below 32 are control codes, such as tab (9), and not text.
    if (character < 32)
        return;
    IFont* font = GetTextObject()->GetFont();
    // The font is asked with a 16-bit code. Without the range test a wider wchar_t would be cut:
    // 0x10041 would pass as 0x0041, the letter A.
    if (!font || character > 0xFFFF || !font->HasCharacter(static_cast<std::uint16_t>(character)))
        return;
    if (!allowedChars.empty() && !allowedChars.count(character))
        return;
    // A full caption would drop its last character to make room for one inserted in the middle.
    if (current.size() >= Text::MaxCharacters)
        return;
    const int at = std::max(0, std::min(cursorIndex, static_cast<int>(current.size())));
    std::wstring candidate = current;
    candidate.insert(static_cast<std::size_t>(at), 1, character);
    const std::vector<Validator> checks = validators; // a validator may change the list
    for (const Validator& validator : checks)
        if (!validator(candidate, at))
            return;
    if (maxLength != 0 && !FitsWidth(candidate))
        return;
    // In an empty box the index may be -1. Raised to 0 first, it becomes 1 after the insertion,
    // behind the new character; from -1 it would end at 0, in front of it.
    if (cursorIndex < 0)
        cursorIndex = 0;
    SetTextAndMoveCursor(candidate, +1);
}

// The caption's width is measured with the candidate in place; the old text goes back without a
// change notice or a cursor move.
bool TextBox::FitsWidth(const std::wstring& candidate)
{
    const TextPtr& caption = GetTextObject();
    // A caption already wider than the limit refuses further typing without trying the candidate.
    if (GetSizeWithChildren(caption).x > maxLength)
        return false;
    const std::wstring previous = caption->GetWideText();
    caption->SetWideText(candidate);
    const float width = GetGlobalSize(caption).x;
    caption->SetWideText(previous);
    return width <= maxLength;
}

namespace Components
{

TextBoxInput::TextBoxInput(Object& owner) : Input(owner)
{
}

TextBoxInput::TextBoxInput(Object& owner, const DataStorage& data) : Input(owner, data)
{
}

void TextBoxInput::OnInputEvent(const InputEvent& event, bool& handled)
{
    IGame* game = GetGame();
    auto* box = dynamic_cast<TextBox*>(&GetObject());
    if (handled || !game || !box)
        return;
    // Editing and the callbacks may release the last outside reference to the box, so one is held
    // until the event is done.
    ObjectPtr keepAlive = box->LockSelf();
    if (event.type == InputEventType::KeyDown && game->GetFocusedInputComponent(InputEventType::KeyDown) == this)
    {
        box->HandleTextInput(event, handled);
        // The callback runs after the edit, so it sees the new text. It is also called for keys
        // that edit nothing, such as Enter and Escape.
        if (keyDownCallback)
            keyDownCallback(event.key);
    }
    if (!handled && event.type == InputEventType::Character
        && game->GetFocusedInputComponent(InputEventType::Character) == this)
    {
        box->HandleTextInput(event, handled);
        if (characterCallback)
            characterCallback(event.character);
    }
}

} // namespace Components
} // namespace GUI
} // namespace Kavo
