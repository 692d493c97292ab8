/*
 * Tests a dialog's close actions against a real GameBase driven by a fake host. The fixture builds
 * a dialog whose input component carries two close actions and holds the key-down and character
 * focus. A test then runs an action, by a key event or by a direct call, and looks at the recorded
 * callbacks, the dialog's parent and the two focus slots. The actions are kept in the fixture, so
 * they can run again after the dialog has closed or been destroyed.
 */
#include "GameTestSupport.h"

#include "Kavo/application/DialogActions.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/object/Components/DialogInput.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Kavo;
using DialogActions::Action;

class DialogActionsTest : public ::testing::Test
{
public:
    DialogActionsTest()
    {
        game.SetHost(&host);
        game.Init();
    }
    ~DialogActionsTest() override { game.Shutdown(); }

    // A dialog under the scene root whose Enter and Escape run the two actions, holding the key
    // focus as the standard dialogs do.
    ObjectPtr OpenDialog(const std::string& yes, const std::string& no)
    {
        ObjectPtr dialog = CreateEmptyObject();
        dialog->AddComponent<Components::Transform>("Transform");
        dialog->AttachTo(game.GetRootObject());
        // Both actions share one outcome, so whichever runs first uses it up: after Enter has
        // recorded "yes", a later cancel() adds nothing.
        const auto outcome = boost::make_shared<DialogActions::Outcome>();
        accept = DialogActions::MakeCloseAction(game, dialog, Record(yes), outcome);
        cancel = DialogActions::MakeCloseAction(game, dialog, Record(no), outcome);
        auto* input = dialog->AddComponent<Components::DialogInput>("DialogInput", accept, cancel);
        game.SetFocusedInputComponent(InputEventType::KeyDown, input);
        game.SetFocusedInputComponent(InputEventType::Character, input);
        return dialog;
    }
    Action Record(const std::string& name)
    {
        // An empty name yields an empty Action, for a dialog whose button has no callback.
        if (name.empty())
            return Action();
        return [this, name]() { calls.push_back(name); };
    }
    void Press(KeyCode::Type key)
    {
        InputEvent event(InputEventType::KeyDown, key, 0);
        game.OnInputEvent(event);
    }

    KavoTest::FakeGameHost host;
    GameBase game;
    Action accept, cancel;
    std::vector<std::string> calls;
};

TEST_F(DialogActionsTest, EnterEscapeOrAButtonClosesTheDialogOnceAndLeavesNoFocusBehind)
{
    const struct
    {
        const char* what;
        // Takes the fixture because the table is built before OpenDialog assigns the accept and
        // cancel of the current round.
        std::function<void(DialogActionsTest&)> close;
        std::vector<std::string> calls;
    } cases[] = {
        {"Enter", [](DialogActionsTest& t) { t.Press(KeyCode::Enter); }, {"yes"}},
        {"Escape", [](DialogActionsTest& t) { t.Press(KeyCode::Escape); }, {"no"}},
        {"yes button", [](DialogActionsTest& t) { t.accept(); }, {"yes"}},
        {"no button", [](DialogActionsTest& t) { t.cancel(); }, {"no"}},
    };
    for (const auto& c : cases)
    {
        calls.clear();
        ObjectPtr dialog = OpenDialog("yes", "no");
        c.close(*this);
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_FALSE(dialog->GetParent()) << c.what;
        EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::KeyDown), nullptr) << c.what;
        EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::Character), nullptr) << c.what;
        // A second key or click finds the outcome already delivered.
        accept();
        cancel();
        Press(KeyCode::Enter);
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

TEST_F(DialogActionsTest, AnActionRunAfterTheDialogIsGoneOnlyCallsBack)
{
    // The root holds the only reference.
    OpenDialog("yes", "");
    for (const ObjectPtr& child : game.GetRootObject()->WalkChildren())
        child->Detach();
    cancel(); // an empty callback: nothing to call
    accept();
    // The cancel had no callback to run, yet it used up the shared outcome, so the accept after it
    // records no "yes".
    EXPECT_TRUE(calls.empty());

    OpenDialog("yes", "no");
    for (const ObjectPtr& child : game.GetRootObject()->WalkChildren())
        child->Detach();
    // The second dialog has a fresh outcome, so its first action still reaches the callback though
    // the dialog has been taken down.
    accept();
    EXPECT_EQ(calls, std::vector<std::string>{"yes"});
}

TEST_F(DialogActionsTest, AFocusHeldOutsideTheDialogStays)
{
    ObjectPtr other = CreateEmptyObject();
    auto* otherInput = other->AddComponent<Components::DialogInput>("Other", Action(), Action());
    other->AttachTo(game.GetRootObject());
    ObjectPtr dialog = OpenDialog("yes", "no");
    // Moves one of the dialog's two focus slots to the other object. Closing must clear the
    // key-down slot, which the dialog still holds, and leave this one alone.
    game.SetFocusedInputComponent(InputEventType::Character, otherInput);
    accept();
    EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::KeyDown), nullptr);
    EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::Character), otherInput);
}

} // namespace
