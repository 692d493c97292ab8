/*
 * Checks how input events travel through the object tree: down from the root, to a focused
 * component, through dialog and custom callbacks, and on to a ChildControl. The fixture loads a
 * Lua recorder that adds its object's name to the global inputLog. A test delivers an event, then
 * compares and empties that log, so the names appear in the order of delivery. Handlers that fail
 * or give no answer show up in reports instead. The last test needs no events and checks that the
 * game forgets focused and hovered components once they are destroyed.
 */
#include "ObjectTestSupport.h"

#include "Kavo/application/InputEvent.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/object/Components/DialogInput.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/Components/Rectangle.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::InputEvent;
using Kavo::InputEventType;
using Kavo::KeyCode;
using Kavo::ObjectPtr;
using Kavo::Components::CustomInput;
using Kavo::Components::DialogInput;
using Kavo::Components::Input;

namespace
{

// The last argument is the character code, which stays 0 for keys. Character events do the
// opposite and pass KeyCode::None with a character.
InputEvent KeyDown(KeyCode::Type key)
{
    return InputEvent(InputEventType::KeyDown, key, 0);
}

// The position has no influence on these tests: Input hands mouse events down the tree even to
// objects without a shape.
InputEvent MouseDown()
{
    return InputEvent(InputEventType::MouseDown, 0, Kavo::MouseButton::Left, Kavo::Vector(4, 8), 0);
}

class InputTest : public ::testing::Test
{
protected:
    InputTest()
    {
        // The handler logs before it looks at its answer, so an object that fails or returns
        // nothing still appears in inputLog. Returning nothing is kept apart from returning false,
        // because the engine reports the first and accepts the second.
        lua.Run("inputLog = {}\n"
                "local Recording = { __index = {} }\n"
                "function Recording.__index:OnInputEvent(event)\n"
                "  table.insert(inputLog, self.o:GetName())\n"
                "  if self.answer == 'fail' then error('input handler broke') end\n"
                "  if self.answer ~= 'none' then return self.answer end\n"
                "end\n"
                "function Recorder(answer) return setmetatable({ answer = answer }, Recording) end",
                {"inputLog", "Recorder", "recorderMade"});
        // This Input has no script, so it claims nothing and lets events through to the root's
        // children.
        game.GetRootObject()->AddComponent<Input>("Input");
    }

    // An object with an Input whose script records the events it sees and answers with the
    // Lua expression: true, false, 'none' (no return) or 'fail' (an error).
    ObjectPtr Recording(const std::string& name, const ObjectPtr& parent, const std::string& answer)
    {
        ObjectPtr object = MakeObject(name, parent);
        object->AddComponent<Input>("Input");
        GiveRecorder(object, answer);
        return object;
    }
    // The answer is pasted into Lua source, so a string needs its own quotes: "'none'" is text,
    // while "true" is a boolean.
    void GiveRecorder(const ObjectPtr& object, const std::string& answer)
    {
        RunObjectLua("recorderMade = Recorder(" + answer + ")");
        auto* script = object->AddComponent<Kavo::Components::Script>("Script");
        // The recorder reads self.o but never sets it, so the engine must have bound the handler
        // to its object before the first event arrives.
        script->SetHandler(LuaGlobal("recorderMade"));
        object->InitScript();
    }
    // Empties the log as well, so each comparison covers only what was delivered since the last
    // call. The recorder looks inputLog up by name at each event and therefore finds the new
    // table.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = LuaStrings("inputLog");
        RunObjectLua("inputLog = {}");
        return log;
    }

    // Members are destroyed in reverse order, so lua goes first and the game with its tree goes
    // last.
    TestGame game;
    ScriptReports reports;
    ScopedLuaGlobals lua;
};

// A handled event stops only below its handler: A1 answers true, so A1a hears nothing, but A2a, B
// and E still do. An object without an Input, or with a disabled one, is passed through to its
// children, as A2 and D show. An input switch that is off closes the whole subtree, so neither C
// nor C1 appears.
TEST_F(InputTest, EventsGoDownTheTreeAndStopOnlyBelowTheObjectThatHandledThem)
{
    ObjectPtr root = game.GetRootObject();
    ObjectPtr a = Recording("A", root, "false");
    ObjectPtr a1 = Recording("A1", a, "true");
    Recording("A1a", a1, "false");
    ObjectPtr a2 = MakeObject("A2 without Input", a);
    ObjectPtr a2a = Recording("A2a", a2, "'none'");
    Recording("A2a1", a2a, "false");
    ObjectPtr b = Recording("B", root, "'fail'");
    ObjectPtr b1 = Recording("B1", b, "true");
    Recording("B1a", b1, "false");
    ObjectPtr c = Recording("C", root, "false");
    c->pipes.input.Set(false);
    Recording("C1", c, "false");
    ObjectPtr d = Recording("D", root, "true");
    d->GetInput()->enabled.Set(false);
    Recording("D1", d, "false");
    Recording("E", root, "false");

    for (const InputEvent& event : {KeyDown(KeyCode::A), MouseDown()})
    {
        SCOPED_TRACE(event.type);
        game.DeliverInputEvent(event);
        const std::vector<std::string> expected = {"A", "A1", "A2a", "A2a1", "B", "B1", "D1", "E"};
        EXPECT_EQ(expected, TakeLog());
        // The handler without an answer and the failing one are each reported and count as unhandled.
        ASSERT_EQ(2u, reports.lines.size()) << reports.Take();
        // A2a is visited before B, so the failing handler's report is the second line.
        EXPECT_NE(std::string::npos, reports.lines[1].find("input handler broke"));
        // Emptied so that the second event's reports are counted from zero.
        reports.Take();
    }
}

TEST_F(InputTest, AnEventOfAFocusedTypeGoesToTheFocusedComponentAloneAndNoFurtherDown)
{
    ObjectPtr root = game.GetRootObject();
    ObjectPtr a = Recording("A", root, "false");
    Recording("A1", a, "false");
    Recording("B", root, "false");
    // The cursors root heads a tree of its own, which hears events after the scene's tree.
    game.GetCursorsRoot()->AddComponent<Input>("Input");
    Recording("Cursor", game.GetCursorsRoot(), "false");

    game.SetFocusedInputComponent(InputEventType::KeyDown, a->GetInput());
    // The cursors root's Input hears it too, but passes it no further down either.
    game.DeliverInputEvent(KeyDown(KeyCode::Space));
    EXPECT_EQ(std::vector<std::string>{"A"}, TakeLog());
    // Even when the root's Input is called directly it does not pass the event down, so the focus
    // check is not left to DeliverInputEvent alone.
    root->GetInput()->ProcessInputEvent(KeyDown(KeyCode::Space));
    EXPECT_TRUE(TakeLog().empty());
    game.DeliverInputEvent(MouseDown());
    // Focus is kept for each event type, so mouse events still take the normal way through both
    // trees.
    EXPECT_EQ((std::vector<std::string>{"A", "A1", "B", "Cursor"}), TakeLog());

    // The focused component goes: its entry goes with it, and the root takes the events again.
    a->RemoveComponent("Input");
    EXPECT_EQ(nullptr, game.GetFocusedInputComponent(InputEventType::KeyDown));
    game.DeliverInputEvent(KeyDown(KeyCode::Space));
    // A keeps its script, but without an Input it no longer hears events. A1 below it does.
    EXPECT_EQ((std::vector<std::string>{"A1", "B", "Cursor"}), TakeLog());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

// One key press on a focused dialog: the text its callback should log, empty when no callback
// runs, and whether the dialog is gone afterwards.
struct DialogCase
{
    KeyCode::Type key;
    const char* callbackHeard;
    bool closes;
};

TEST_F(InputTest, ADialogClosedByItsOwnEnterOrEscapeIsNotTouchedAfterwards)
{
    const DialogCase cases[] = {
        {KeyCode::Enter, "enter", true},
        {KeyCode::Escape, "escape", true},
        {KeyCode::F1, "", false},
    };
    for (const DialogCase& dialogCase : cases)
    {
        SCOPED_TRACE(dialogCase.callbackHeard);
        std::string heard;
        ObjectPtr dialog = MakeObject("Dialog", game.GetRootObject());
        Kavo::ObjectWeakPtr watch = dialog;
        // Takes the dialog by reference because it has to drop the test's own pointer. After that,
        // only the engine's delivery can keep the object alive while its DialogInput is still
        // running.
        auto close = [&dialog](std::string* log, const char* what)
        {
            *log += what;
            dialog->Detach();
            dialog.reset();
        };
        auto* input = dialog->AddComponent<DialogInput>("DialogInput", [&] { close(&heard, "enter"); },
                                                        [&] { close(&heard, "escape"); });
        GiveRecorder(dialog, "false");
        // Never appears in the log: the focused DialogInput gets the event alone, although the
        // dialog's script leaves it unhandled.
        Recording("Button", dialog, "false");
        game.SetFocusedInputComponent(InputEventType::KeyDown, input);
        game.SetFocusedInputComponent(InputEventType::Character, input);

        game.DeliverInputEvent(KeyDown(dialogCase.key));
        EXPECT_EQ(dialogCase.callbackHeard, heard);
        EXPECT_EQ(std::vector<std::string>{"Dialog"}, TakeLog()) << "its script still runs after the callback";
        EXPECT_EQ(dialogCase.closes, watch.expired());
        EXPECT_EQ(dialogCase.closes, game.GetFocusedInputComponent(InputEventType::KeyDown) == nullptr);
        EXPECT_EQ(dialogCase.closes, game.GetFocusedInputComponent(InputEventType::Character) == nullptr);
        // After Enter or Escape this would reach a dead component if the Character entry had
        // survived. After F1 the dialog is still there and logs it, so the log is emptied without
        // a check.
        game.DeliverInputEvent(InputEvent(InputEventType::Character, KeyCode::None, L'x'));
        TakeLog();
        // Only the F1 case still has its dialog here.
        if (dialog)
            dialog->Detach();
    }
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

TEST_F(InputTest, ADialogInputThatRemovesItselfFinishesItsDelivery)
{
    ObjectPtr dialog = MakeObject("Dialog", game.GetRootObject());
    Kavo::ObjectWeakPtr watch = dialog;
    int escapes = 0;
    auto* input = dialog->AddComponent<DialogInput>(
        "DialogInput", [] {},
        [&]
        {
            ++escapes;
            // Destroys only the component whose callback is running, while the object stays in the
            // tree. The script must still get the event afterwards.
            dialog->RemoveComponent("DialogInput");
        });
    GiveRecorder(dialog, "false");
    game.SetFocusedInputComponent(InputEventType::KeyDown, input);
    game.DeliverInputEvent(KeyDown(KeyCode::Escape));
    EXPECT_EQ(1, escapes);
    EXPECT_EQ(std::vector<std::string>{"Dialog"}, TakeLog());
    EXPECT_FALSE(dialog->HasComponent("DialogInput"));
    EXPECT_EQ(nullptr, game.GetFocusedInputComponent(InputEventType::KeyDown));
    // The key counts as handled even though there is no action to run.
    EXPECT_TRUE(Kavo::HandleDialogKey(KeyCode::Enter, {}, {})) << "an empty action is skipped";
}

// OnInputEvent claims every event, yet the key and character hooks still run. The mouse press gets
// no such treatment: it reaches OnInputEvent as the fourth log entry, but OnChildMouseDown is not
// called.
TEST_F(InputTest, AnInputWithAChildControlPassesKeysAndCharactersToItEvenWhenHandled)
{
    lua.Run("keys = {}\n"
            "Typist = { answer = true }\n"
            "function Typist:OnInputEvent(event) table.insert(inputLog, 'input') return true end\n"
            "function Typist:OnKeyDown(object, key) table.insert(keys, 'down ' .. key) return true end\n"
            "function Typist:OnKeyUp(object, key) table.insert(keys, 'up ' .. key) return true end\n"
            "function Typist:OnCharacter(object, code) table.insert(keys, 'char ' .. code) return true end\n"
            "function Typist:OnChildMouseDown() table.insert(keys, 'mouse') return true end",
            {"keys", "Typist"});
    ObjectPtr typist = MakeObject("Typist", game.GetRootObject());
    typist->AddComponent<Input>("Input");
    typist->AddComponent<Kavo::Components::ChildControl>("ChildControl");
    AttachScript(typist, "Typist");

    game.DeliverInputEvent(KeyDown(KeyCode::A));
    game.DeliverInputEvent(InputEvent(InputEventType::KeyUp, KeyCode::A, 0));
    game.DeliverInputEvent(InputEvent(InputEventType::Character, KeyCode::None, L'z'));
    game.DeliverInputEvent(MouseDown());
    // Lua joins the numeric key code to the text, so the expected strings are built from the same
    // number. The character 'z' arrives as its code, 122.
    const std::vector<std::string> expected = {"down " + std::to_string(KeyCode::A),
                                               "up " + std::to_string(KeyCode::A), "char 122"};
    EXPECT_EQ(expected, LuaStrings("keys"));
    EXPECT_EQ(4u, TakeLog().size());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

TEST_F(InputTest, CustomInputCallbacksFromEngineCodeAndFromLuaClaimEventsOrLetThemThrough)
{
    ObjectPtr board = MakeObject("Board", game.GetRootObject());
    auto* custom = board->AddComponent<CustomInput>();
    // A component added without a name gets its type name.
    EXPECT_EQ("Kavo::Components::CustomInput", custom->GetName());
    Recording("Cell", board, "false");

    game.DeliverInputEvent(MouseDown());
    EXPECT_EQ(std::vector<std::string>{"Cell"}, TakeLog()) << "an empty callback is a plain Input";

    int seen = 0;
    custom->OnEvent = [&](const InputEvent& event, bool& handled)
    {
        ++seen;
        // Claims the mouse press and lets the key through, so Cell hears one of the two events.
        handled = event.type == InputEventType::MouseDown;
    };
    game.DeliverInputEvent(MouseDown());
    game.DeliverInputEvent(KeyDown(KeyCode::B));
    EXPECT_EQ(2, seen);
    EXPECT_EQ(std::vector<std::string>{"Cell"}, TakeLog()) << "only the key went on";

    lua.Set("board", board);
    // This callback answers the other way round from the one in C++: it claims KeyDown and lets
    // the mouse press through. For KeyUp it returns nothing, to show that a missing answer is
    // reported and the event still goes on.
    lua.Run("answers = {}\n"
            "board:GetInput().OnEvent:Set(function(event, handled)\n"
            "  table.insert(answers, tostring(handled))\n"
            "  if event:GetType() == InputEventType.KeyDown then return true end\n"
            "  if event:GetType() == InputEventType.KeyUp then return end\n"
            "  return false\n"
            "end)\n"
            "emptyAfterSet = board:GetInput().OnEvent:IsEmpty()",
            {"answers", "emptyAfterSet"});
    EXPECT_FALSE(Eval<bool>("emptyAfterSet"));
    game.DeliverInputEvent(KeyDown(KeyCode::B));
    game.DeliverInputEvent(MouseDown());
    // The single entry comes from the mouse press, since the key press was claimed.
    EXPECT_EQ(std::vector<std::string>{"Cell"}, TakeLog());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
    game.DeliverInputEvent(InputEvent(InputEventType::KeyUp, KeyCode::B, 0));
    EXPECT_EQ(std::vector<std::string>{"Cell"}, TakeLog()) << "no answer leaves the event unhandled";
    EXPECT_EQ(1u, reports.lines.size()) << reports.Take();
    reports.Take();

    RunObjectLua("board:GetInput().OnEvent:Clear()");
    // Lua works on the component's own callback, so clearing it there leaves the C++ member empty
    // too.
    EXPECT_TRUE(custom->OnEvent.empty());
}

TEST_F(InputTest, FocusAndHoverEntriesOfDestroyedComponentsAreCleared)
{
    ObjectPtr field = MakeObject("Field", game.GetRootObject());
    auto* input = field->AddComponent<Input>("Input");
    auto* shape = field->AddComponent<Kavo::Components::Rectangle>("Shape");
    ObjectPtr other = MakeObject("Other", game.GetRootObject());
    auto* otherShape = other->AddComponent<Kavo::Components::Rectangle>("Shape");
    game.SetFocusedInputComponent(InputEventType::KeyDown, input);
    game.SetFocusedInputComponent(InputEventType::Character, input);
    game.SetSpatialComponentUnderMouse(shape);
    // The second call moves shape to the previous entry, so both hover entries are filled and can
    // be checked separately.
    game.SetSpatialComponentUnderMouse(otherShape);
    ASSERT_EQ(shape, game.GetPreviousSpatialComponentUnderMouse());

    field->Detach();
    // Drops the last pointer the test holds, so the object and its components are destroyed here
    // and not at the end of the test.
    field.reset();
    EXPECT_EQ(nullptr, game.GetFocusedInputComponent(InputEventType::KeyDown));
    EXPECT_EQ(nullptr, game.GetFocusedInputComponent(InputEventType::Character));
    EXPECT_EQ(nullptr, game.GetPreviousSpatialComponentUnderMouse());
    // Only entries that name the destroyed component are cleared; the other object's shape stays
    // until it goes too.
    EXPECT_EQ(otherShape, game.GetSpatialComponentUnderMouse());
    other->Detach();
    other.reset();
    EXPECT_EQ(nullptr, game.GetSpatialComponentUnderMouse());
}

} // namespace
