/*
 * Clicks Triggers and sets them directly, then checks the pressed flag, the look shown and the
 * order of the callbacks. MakeTrigger ties the mouse and state callbacks to one shared journal, so
 * its entries stand in the order they fired. TakeJournal hands the entries over and empties the
 * journal, so each check sees only what came since the last one.
 */
#include "GuiTestSupport.h"

#include "Kavo/object/Components/Input.h"
#include "Kavo/resources/Model.h"

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::MouseButton;
using Kavo::GUI::Trigger;

namespace
{

class TriggerTest : public GuiFixture
{
protected:
    ~TriggerTest() override { ClearScene(); }

    boost::shared_ptr<Trigger> MakeTrigger(const std::string& path, const Vector& position, bool withPressedLook,
                                           const std::string& extra = "")
    {
        std::string xml = "<Model TYPE=\"Kavo::GUI::Trigger\"" + extra + ">"
                          + StatesRecord("States", {"Default", "Hover", "Pressed"});
        // Left out on request, to test a trigger that has only its basic look for both states.
        if (withPressedLook)
            xml += StatesRecord("PressedStates", {"Default", "Hover", "Pressed"});
        WriteModel(path, xml + "</Model>");
        boost::shared_ptr<Trigger> trigger = Place<Trigger>(path, position);
        if (trigger)
        {
            // The button is written as its number, so a left press reads "down 1".
            trigger->OnMouseDown = [this](MouseButton::Type b, Vector) { journal.push_back("down " + std::to_string(b)); };
            trigger->OnMouseUp = [this](MouseButton::Type b, Vector) { journal.push_back("up " + std::to_string(b)); };
            trigger->OnPressedStateChange = [this] { journal.push_back("change"); };
        }
        return trigger;
    }
    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> taken;
        // The swap leaves the journal empty for the next step.
        taken.swap(journal);
        return taken;
    }

    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

} // namespace

TEST_F(TriggerTest, ALeftClickTogglesAndShowsTheHoverOfTheNewlyCurrentStates)
{
    boost::shared_ptr<Trigger> trigger = MakeTrigger("Button", Vector(200, 200), true);
    ASSERT_NE(nullptr, trigger);
    MoveMouse(Vector(200, 200));
    Click();
    // A click presses the trigger on release, so the change comes after the up.
    EXPECT_EQ((Journal{"down 1", "up 1", "change"}), TakeJournal());
    EXPECT_TRUE(trigger->IsPressed());
    EXPECT_EQ(trigger->GetPressedStates(), trigger->GetCurrentStates());
    // The mouse is still over the trigger, so the new states start at Hover and not at Default.
    EXPECT_EQ("Hover", Shown(*trigger->GetPressedStates()));
    EXPECT_FALSE(IsShown(*trigger->GetBasicStates()));

    Click();
    // Unpressing comes with the press of the button, so here the change stands before the up.
    EXPECT_EQ((Journal{"down 1", "change", "up 1"}), TakeJournal());
    EXPECT_FALSE(trigger->IsPressed());
    EXPECT_TRUE(IsShown(*trigger->GetBasicStates()));
    EXPECT_EQ("Hover", Shown(*trigger->GetBasicStates()));
}

TEST_F(TriggerTest, OtherButtonsPressAndReleaseWithoutToggling)
{
    boost::shared_ptr<Trigger> trigger = MakeTrigger("Button", Vector(200, 200), true);
    MoveMouse(Vector(200, 200));
    for (MouseButton::Type button : {MouseButton::Right, MouseButton::Middle})
    {
        Click(button);
        const std::string b = std::to_string(button);
        EXPECT_EQ((Journal{"down " + b, "up " + b}), TakeJournal());
        EXPECT_FALSE(trigger->IsPressed());
    }
}

TEST_F(TriggerTest, SetPressedFiresOnlyOnAChange)
{
    boost::shared_ptr<Trigger> trigger = MakeTrigger("Button", Vector(200, 200), true);
    // The steps build on each other, starting from an unpressed trigger. Setting the value it
    // already has fires nothing.
    const struct
    {
        bool value;
        bool fires;
    } steps[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const auto& step : steps)
    {
        trigger->SetPressed(step.value);
        EXPECT_EQ(step.fires ? Journal{"change"} : Journal{}, TakeJournal());
        // The current states must match the value after a silent step as well.
        EXPECT_EQ(step.value ? trigger->GetPressedStates() : trigger->GetBasicStates(), trigger->GetCurrentStates());
    }
}

TEST_F(TriggerTest, WithoutAPressedLookAPressedTriggerStaysVisibleAndClickable)
{
    boost::shared_ptr<Trigger> trigger = MakeTrigger("Button", Vector(200, 200), false);
    MoveMouse(Vector(200, 200));
    Click();
    // Pressed, but with no look of its own, the trigger goes on showing the basic states. If they
    // were hidden, the second click would have nothing to hit.
    EXPECT_TRUE(trigger->IsPressed());
    EXPECT_TRUE(IsShown(*trigger->GetBasicStates()));
    EXPECT_NE("-", Shown(*trigger->GetBasicStates()));
    // Drops the entries of the first click.
    TakeJournal();
    Click();
    EXPECT_FALSE(trigger->IsPressed());
    // Without a pressed look the unpressing waits for the release, unlike in the test with both
    // looks.
    EXPECT_EQ((Journal{"down 1", "up 1", "change"}), TakeJournal());
}

TEST_F(TriggerTest, IsPressedLoadsSilentlyAndIsWrittenOnlyWhenTrue)
{
    boost::shared_ptr<Trigger> pressed = MakeTrigger("On", Vector(200, 200), true, " IsPressed=\"true\"");
    boost::shared_ptr<Trigger> unpressed = MakeTrigger("Off", Vector(400, 200), true);
    EXPECT_TRUE(pressed->IsPressed());
    EXPECT_EQ(pressed->GetPressedStates(), pressed->GetCurrentStates());
    EXPECT_TRUE(TakeJournal().empty());
    pressed->PushControlData(false);
    unpressed->PushControlData(false);
    EXPECT_EQ("true", pressed->GetModel().GetData().Get("IsPressed", std::string()));
    // False is the default, so the attribute is left out instead of being written as false.
    EXPECT_FALSE(unpressed->GetModel().GetData().Has("IsPressed"));
    EXPECT_TRUE(unpressed->GetModel().GetData().GetData("PressedStates").Has("Hover"));
}

TEST_F(TriggerTest, APressOutsideTheFocusedTriggerUnpressesIt)
{
    boost::shared_ptr<Trigger> trigger = MakeTrigger("Button", Vector(200, 200), true);
    trigger->SetPressed(true);
    // The focus is set by hand, because the test is about what a press elsewhere does to the
    // trigger that holds it.
    auto* input = trigger->AddComponent<Kavo::Components::Input>("Input");
    game.SetFocusedInputComponent(Kavo::InputEventType::KeyDown, input);
    // Removes the change that SetPressed reported above.
    TakeJournal();
    MoveMouse(Vector(700, 700));
    Press();
    EXPECT_FALSE(trigger->IsPressed());
    // There is no "down" entry, since the press did not land on the trigger. It still loses both
    // its pressed state and the focus, without waiting for a release.
    EXPECT_EQ((Journal{"change"}), TakeJournal());
    EXPECT_EQ(nullptr, game.GetFocusedInputComponent(Kavo::InputEventType::KeyDown));
}
