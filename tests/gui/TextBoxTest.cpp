/*
 * Types into TextBoxes with simulated clicks, keys and characters, and checks the text, the cursor
 * position and the change callback. MakeBox writes a model, places a box made from it and collects
 * the texts the box reports in one list per test. A box takes keys only once a click has pressed
 * it, so the tests call StartEditing before they type. Do then plays a whole editing sequence from
 * one string.
 */
#include "GuiTestSupport.h"

#include "Kavo/application/StringHelpers.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Update/SpriteAnimation.h"
#include "Kavo/render/Text.h"
#include "Kavo/resources/Model.h"

using namespace KavoTest;
using Kavo::KeyCode;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::GUI::TextBox;

namespace
{

class TextBoxTest : public GuiFixture
{
protected:
    // Runs while the fixture's members still exist, so a box callback called during the clearing
    // would still find its list of changes.
    ~TextBoxTest() override { ClearScene(); }

    boost::shared_ptr<TextBox> MakeBox(const std::string& path, const Vector& position, const std::string& extra = "")
    {
        // The extra attributes go straight into the opening tag, so the text passed has to begin
        // with a space.
        WriteModel(path, "<Model TYPE=\"Kavo::GUI::TextBox\" Text=\"Caption\"" + extra + ">"
                             + StatesRecord("States", {"Default", "Hover"})
                             + StatesRecord("PressedStates", {"Default", "Hover"}) + "</Model>");
        boost::shared_ptr<TextBox> box = Place<TextBox>(path, position);
        // Set after placing, so the list holds only changes made from here on.
        if (box)
            box->onTextChange = [this](const std::wstring& text) { changes.push_back(text); };
        return box;
    }
    // Clicks the box at its position: it is pressed and takes the keys.
    void StartEditing(const Vector& at)
    {
        MoveMouse(at);
        Click();
    }
    // On "abc", "E<<x" goes to the end (3), two places left (1) and types x there: "axbc" with the
    // cursor at 2. The capitals B, D, H and E are taken as keys, so they cannot be typed through
    // this method.
    void Do(const std::wstring& keys)
    {
        // Letters are typed; these stand for keys: < Left, > Right, B Back, D Delete, H Home, E End.
        for (wchar_t c : keys)
        {
            switch (c)
            {
            case L'<': Key(KeyCode::Left); break;
            case L'>': Key(KeyCode::Right); break;
            case L'B': Key(KeyCode::Back); break;
            case L'D': Key(KeyCode::Delete); break;
            case L'H': Key(KeyCode::Home); break;
            case L'E': Key(KeyCode::End); break;
            default: Type(c); break;
            }
        }
    }

    std::vector<std::wstring> changes;
};

} // namespace

TEST_F(TextBoxTest, TypingIntoAnEmptyBoxPlacesTheCursorAfterTheCharacter)
{
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200));
    ASSERT_NE(nullptr, box);
    // An empty box has no cursor place and reports -1. Otherwise the position counts the
    // characters before the cursor, so it is 1 after the first letter.
    EXPECT_EQ(-1, box->GetCursorPosition());
    StartEditing(Vector(200, 200));
    ASSERT_TRUE(box->IsPressed());
    Type(L'a');
    EXPECT_EQ(L"a", box->GetWideText());
    EXPECT_EQ(1, box->GetCursorPosition());
    EXPECT_EQ((std::vector<std::wstring>{L"a"}), changes);
}

TEST_F(TextBoxTest, EditingKeysAndTypedCharacters)
{
    // Back takes the character before the cursor and moves it left, while Delete takes the one
    // after it and leaves it in place. From "abc" with the cursor at 1, Back gives "bc" at 0 and
    // Delete gives "ac" at 1. At either end the matching key does nothing. Deleting the last
    // character brings the cursor back to -1.
    const struct
    {
        std::wstring start, keys, text;
        int cursor;
    } cases[] = {
        {L"abc", L"EB", L"ab", 2},
        {L"abc", L"HB", L"abc", 0},
        {L"abc", L"ED", L"abc", 3},
        {L"abc", L"H<", L"abc", 0},
        {L"abc", L"E>", L"abc", 3},
        {L"abc", L"H>D", L"ac", 1},
        {L"abc", L"H>B", L"bc", 0},
        {L"abc", L"E<<x", L"axbc", 2},
        {L"ab", L"H\u00e9", L"\u00e9ab", 1},
        {L"", L"\u0416\u00e9", L"\u0416\u00e9", 2},
        {L"a", L"EB", L"", -1},
        {L"ab", L"E\t\u4e2d\x7f", L"ab", 2}, // a control character, no glyph, no glyph
    };
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200));
    StartEditing(Vector(200, 200));
    for (const auto& c : cases)
    {
        // One box serves all cases. The sequences on a non-empty text begin with Home or End, so
        // the cursor left by the case before does not matter.
        box->SetWideText(c.start);
        Do(c.keys);
        EXPECT_EQ(c.text, box->GetWideText()) << Kavo::WideToUtf8(c.start + L" / " + c.keys);
        EXPECT_EQ(c.cursor, box->GetCursorPosition()) << Kavo::WideToUtf8(c.start + L" / " + c.keys);
    }
}

TEST_F(TextBoxTest, KeyDownsOtherThanTheEditingKeysNeverChangeTheText)
{
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200));
    StartEditing(Vector(200, 200));
    box->SetText("ab");
    // Setting the text was itself reported as a change, so that entry is dropped before the keys.
    changes.clear();
    std::vector<int> heard;
    box->OnKeyDown = [&](KeyCode::Type key) { heard.push_back(key); };
    // Space is among them because text comes in through character events: its key down alone must
    // not add a blank.
    for (KeyCode::Type key : {KeyCode::Tab, KeyCode::Space, KeyCode::Up, KeyCode::Down, KeyCode::Insert,
                              KeyCode::PageUp, KeyCode::PageDown, KeyCode::Escape, KeyCode::Enter})
        Key(key);
    EXPECT_EQ(L"ab", box->GetWideText());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(9u, heard.size()) << "the control's key callback hears every key after the edit";
}

TEST_F(TextBoxTest, AllowedCharactersAndValidatorsRejectCharacters)
{
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200));
    StartEditing(Vector(200, 200));
    box->SetAllowedChars("0123456789\u00e9");
    Do(L"x7\u00e9y");
    EXPECT_EQ(L"7\u00e9", box->GetWideText());

    box->SetAllowedChars("");
    box->SetText("");
    std::vector<std::pair<std::wstring, int>> asked;
    // The validator sees the text as it would become and the index of the new character; returning
    // false refuses it. With a limit of 8, the i and the j are turned away.
    box->AddTextValidator([&](const std::wstring& candidate, int index) {
        asked.emplace_back(candidate, index);
        return candidate.size() <= 8;
    });
    Do(L"abcdefghij");
    EXPECT_EQ(L"abcdefgh", box->GetWideText());
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(0, asked[0].second) << "the first character stands at 0";
    EXPECT_EQ(1, asked[1].second);
    asked.clear();
    // From "abcdefgh", Home goes to 0, the Backs and Lefts do nothing there, two Rights reach 2
    // and Delete removes the c. None of this asks the validator. Z typed at 1 then gives
    // "aZbdefgh", which is 8 long and the only question asked.
    Do(L"HBB<<>>D");
    Do(L"H>Z");
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(L"aZbdefgh", asked[0].first);
    EXPECT_EQ(1, asked[0].second) << "the index at which the character will stand";
}

TEST_F(TextBoxTest, TypingStopsOnceTheCaptionIsWiderThanTheMaximum)
{
    // The limit is compared with the width of the caption, not its number of characters. How many
    // letters fit depends on the font, so the checks only ask that some are accepted and some
    // refused.
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200), " MaxLength=\"25\"");
    StartEditing(Vector(200, 200));
    Do(L"aaaaaaaaaa");
    const std::size_t typed = box->GetWideText().size();
    EXPECT_GT(typed, 0u);
    EXPECT_LT(typed, 10u);
}

// A text longer than a caption holds is cut (with its row); the cursor stays within what is kept,
// and typing at the bound adds nothing.
TEST_F(TextBoxTest, TextsStopAtTheCaptionsCharacterBound)
{
    const std::size_t max = Kavo::Text::MaxCharacters;
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200));
    box->SetWideText(std::wstring(max + 10, L'a'));
    EXPECT_EQ(max, box->GetWideText().size());
    // The callback hears the text that was kept, not the longer one passed in.
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(max, L'a')}), changes);
    StartEditing(Vector(200, 200));
    // Goes to the end and tries a "b", which would show in the text if it were added or replaced a
    // letter.
    Do(L"Eb");
    EXPECT_EQ(std::wstring(max, L'a'), box->GetWideText());
    EXPECT_EQ(static_cast<int>(max), box->GetCursorPosition());
}

TEST_F(TextBoxTest, SettingTheTextNotifiesOnlyAChange)
{
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200));
    box->SetText("abc");
    // Setting the same text again is silent, so three calls give two notifications.
    box->SetText("abc");
    box->SetText("");
    EXPECT_EQ(-1, box->GetCursorPosition());
    EXPECT_EQ((std::vector<std::wstring>{L"abc", L""}), changes);
}

TEST_F(TextBoxTest, AReadOnlyBoxNeverTakesTheKeys)
{
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200), " IsReadOnly=\"true\"");
    StartEditing(Vector(200, 200));
    Type(L'a');
    EXPECT_EQ(L"", box->GetWideText());
    // The click must not move the character focus to the box, so typed characters have nowhere to
    // go.
    EXPECT_EQ(nullptr, game.GetFocusedInputComponent(Kavo::InputEventType::Character));
}

TEST_F(TextBoxTest, PressingASecondBoxMovesTheKeys)
{
    boost::shared_ptr<TextBox> first = MakeBox("First", Vector(200, 200));
    boost::shared_ptr<TextBox> second = MakeBox("Second", Vector(200, 400));
    StartEditing(Vector(200, 200));
    Type(L'a');
    // Pressing the second box unpresses the first and takes over its keys; the first keeps its
    // text.
    StartEditing(Vector(200, 400));
    Type(L'b');
    EXPECT_FALSE(first->IsPressed());
    EXPECT_TRUE(second->IsPressed());
    EXPECT_EQ(L"a", first->GetWideText());
    EXPECT_EQ(L"b", second->GetWideText());
    MoveMouse(Vector(900, 900));
    // The press alone, on an empty spot, is enough to end the editing; no release is needed.
    Press();
    EXPECT_FALSE(second->IsPressed());
    Type(L'c');
    EXPECT_EQ(L"b", second->GetWideText());
}

TEST_F(TextBoxTest, ACursorMadeFromTheBoxsOwnModelSurvivesSaveAndReload)
{
    // The model names itself as its cursor. Its type is a plain object, and the test asks for a
    // TextBox built on it, so box and cursor share one model.
    WriteModel("Field", "<Model TYPE=\"Kavo::Object\" Text=\"Caption\" Cursor=\"Field\">"
                        "<Data NAME=\"Components\"><Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/>"
                        "</Data></Model>");
    boost::shared_ptr<TextBox> field = Kavo::CreateObject<TextBox>(std::string("Field"));
    ASSERT_NE(nullptr, field->GetCursorObject());
    // Saving from the box must keep the cursor's name in that shared model, or the reloaded box
    // would have no cursor object.
    field->PushControlData(false);
    field->GetModel().Save();
    // The box and the registered model go first, so that the reload takes its data from the file.
    field.reset();
    models.UnregisterModel("Field");
    const std::string saved = ReadModelFile("Field");
    EXPECT_NE(std::string::npos, saved.find("Cursor=\"Field\"")) << saved;
    boost::shared_ptr<TextBox> reloaded = Kavo::CreateObject<TextBox>(std::string("Field"));
    EXPECT_NE(nullptr, reloaded->GetCursorObject());
}

TEST_F(TextBoxTest, MovingTheCursorRestartsItsBlinkingAnimation)
{
    WriteModel("Cursor", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                         "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/></Data></Model>");
    boost::shared_ptr<TextBox> box = MakeBox("Box", Vector(200, 200), " Cursor=\"Cursor\"");
    const ObjectPtr cursor = box->GetCursorObject();
    ASSERT_NE(nullptr, cursor);
    auto* sprite = cursor->AddComponent<Kavo::Components::Sprite>("Sprite");
    sprite->SetSprite(new Kavo::Sprite(Kavo::TextureHandle(), Kavo::IntRect(0, 0, 4, 16)));
    auto* blink = cursor->AddComponent<Kavo::Components::SpriteAnimation>("Blink");
    // Two frames are enough: a restart is seen as a jump from frame 1 back to 0.
    blink->SetNFrames(2);
    StartEditing(Vector(200, 200));
    Do(L"abc");
    // The order matters, because each case starts where the last one left the cursor. After "abc"
    // it is at 3, then goes to 2, 0 and 3. The final Right finds it at the end already, so the
    // animation is not restarted and frame 1 stays.
    const struct
    {
        const wchar_t* keys;
        int frame;
    } cases[] = {{L"<", 0}, {L"H", 0}, {L"E", 0}, {L">", 1} /* already at the end: no move */};
    for (const auto& c : cases)
    {
        blink->SetFrameTo(1);
        Do(c.keys);
        EXPECT_EQ(c.frame, blink->GetFrame()) << Kavo::WideToUtf8(c.keys);
    }
}
