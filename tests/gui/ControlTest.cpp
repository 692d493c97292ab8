/*
 * Checks which look a control shows and which callbacks it runs, mostly by moving and pressing a
 * simulated mouse through the game instead of calling the control. MakeButton writes a model,
 * places the control and attaches callbacks that append to the fixture's journal; a test then acts
 * and compares the shown look and the joined journal with what it expects. Further tests cover own
 * parts, key dispatch, captions, and the saving and reloading of models, with the log read for
 * warnings and errors.
 */
#include "GuiTestSupport.h"

#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/Render.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/render/Text.h"
#include "Kavo/resources/Model.h"

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::GUI::Control;
using Kavo::MouseButton;

namespace
{

class ControlTest : public GuiFixture
{
protected:
    // The callbacks capture this fixture and write to its journal, so the scene is cleared here,
    // while the members still exist.
    ~ControlTest() override { ClearScene(); }

    // A control at (200, 200) with the named looks; its callbacks write to the journal.
    boost::shared_ptr<Control> MakeButton(const std::vector<std::string>& states,
                                          const std::string& type = "Kavo::GUI::Control")
    {
        WriteModel("Button", "<Model TYPE=\"" + type + "\">" + StatesRecord("States", states) + "</Model>");
        boost::shared_ptr<Control> button = Place<Control>("Button", Vector(200, 200));
        // When no control could be placed, null is returned with nothing attached, and the test
        // has to check it before use.
        if (button)
            Listen(*button);
        return button;
    }
    void Listen(Control& control)
    {
        control.OnMouseEnter = [this](Vector) { journal.push_back("enter"); };
        control.OnMouseLeave = [this](Vector) { journal.push_back("leave"); };
        // The button is written as its number, so a press of the right button reads "down 3".
        control.OnMouseDown = [this](MouseButton::Type b, Vector) { journal.push_back("down " + std::to_string(b)); };
        control.OnMouseUp = [this](MouseButton::Type b, Vector) { journal.push_back("up " + std::to_string(b)); };
        control.OnMouseWheel = [this](int d) { journal.push_back("wheel " + std::to_string(d)); };
    }
    // Joins the entries in the order they came, so "enter" and "down 1" give "enter, down 1", and
    // empties the journal so that the next case starts from nothing.
    std::string TakeJournal()
    {
        std::string joined;
        for (const std::string& entry : journal)
            joined += (joined.empty() ? "" : ", ") + entry;
        journal.clear();
        return joined;
    }

    std::vector<std::string> journal;
};

// One action of a pointer case; the switch in the test turns it into a mouse move, a button, a
// wheel turn or a change of the enabled property.
enum Step
{
    Enter,
    Leave,
    Down,
    Up,
    RightDown,
    RightUp,
    WheelUp,
    Disable,
    Enable,
};

// A control with these states goes through the steps in order; look names the state shown after
// the last one, and journal is the text TakeJournal then returns.
struct PointerCase
{
    std::vector<std::string> states;
    std::vector<Step> steps;
    std::string look;
    std::string journal;
};

} // namespace

TEST_F(ControlTest, AfterLoadingOnlyTheDefaultLookIsShown)
{
    boost::shared_ptr<Control> button = MakeButton({"Default", "Hover", "Pressed", "Drag", "Disabled"});
    ASSERT_NE(nullptr, button);
    EXPECT_EQ("Default", Shown(*button->GetBasicStates()));
    EXPECT_TRUE(IsShown(*button->GetBasicStates()));
    EXPECT_EQ(button->GetBasicStates(), button->GetCurrentStates());
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(ControlTest, PointerMovesAndClicksThroughTheGameSwitchTheLookAndCallTheCallbacks)
{
    const std::vector<std::string> all = {"Default", "Hover", "Pressed", "Disabled"};
    // Leaving with a button held shows the default look at once and writes no "up". While
    // disabled, the control keeps its disabled look and writes nothing, not even for the leave.
    // Enabling it again shows the default look, not hover, although the mouse has not moved off
    // it.
    const PointerCase cases[] = {
        {all, {Enter}, "Hover", "enter"},
        {all, {Enter, Down}, "Pressed", "enter, down 1"},
        {all, {Enter, Down, Up}, "Hover", "enter, down 1, up 1"},
        {all, {Enter, Leave}, "Default", "enter, leave"},
        {all, {Enter, Down, Leave}, "Default", "enter, down 1, leave"},
        {all, {Enter, RightDown}, "Pressed", "enter, down 3"},
        {all, {Enter, RightDown, RightUp}, "Hover", "enter, down 3, up 3"},
        {all, {Enter, WheelUp}, "Hover", "enter, wheel 1"},
        {all, {Enter, Disable}, "Disabled", "enter"},
        {all, {Enter, Disable, Down, Up, Leave}, "Disabled", "enter"},
        {all, {Enter, Disable, Enable}, "Default", "enter"},
        // Without a hover look the default stays, the callbacks still run.
        {{"Default", "Pressed"}, {Enter}, "Default", "enter"},
        // Without a pressed look a release keeps hover under the pointer.
        {{"Default", "Hover"}, {Enter, Down, Up}, "Hover", "enter, down 1, up 1"},
        {{"Default", "Hover"}, {Enter, Down, Up, Leave}, "Default", "enter, down 1, up 1, leave"},
    };
    int index = 0;
    for (const PointerCase& c : cases)
    {
        SCOPED_TRACE(index++);
        // The mouse goes away before the new control appears, so that the case's Enter is a real
        // entry and not a move within the place where the last case left it.
        MoveMouse(Vector(900, 900));
        boost::shared_ptr<Control> button = MakeButton(c.states);
        ASSERT_NE(nullptr, button);
        for (Step step : c.steps)
        {
            switch (step)
            {
            // (210, 205) is 10 and 5 units from the control's position, so it still lies on it;
            // (900, 900) is well away from it.
            case Enter: MoveMouse(Vector(210, 205)); break;
            case Leave: MoveMouse(Vector(900, 900)); break;
            case Down: Press(); break;
            case Up: Release(); break;
            case RightDown: Press(MouseButton::Right); break;
            case RightUp: Release(MouseButton::Right); break;
            case WheelUp: Wheel(1); break;
            case Disable: button->enabled.Set(false); break;
            case Enable: button->enabled.Set(true); break;
            }
        }
        EXPECT_EQ(c.look, Shown(*button->GetBasicStates()));
        EXPECT_EQ(c.journal, TakeJournal());
        // The cases share one place and one model name. This control leaves the scene so that it
        // cannot catch the next case's mouse, and the name is unregistered so that the next
        // control gets its own states instead of these.
        button->Detach();
        models.UnregisterModel("Button");
    }
}

TEST_F(ControlTest, MovingOverTheHoverLookThatReplacedTheDefaultIsNoNewEntry)
{
    boost::shared_ptr<Control> button = MakeButton({"Default", "Hover"});
    // The first move swaps the default look for the hover look under the pointer, so the later
    // moves meet a different object than the first did. Both looks belong to one control, hence a
    // single "enter".
    MoveMouse(Vector(200, 200));
    MoveMouse(Vector(220, 210));
    MoveMouse(Vector(190, 195));
    EXPECT_EQ("enter", TakeJournal());
    EXPECT_EQ("Hover", Shown(*button->GetBasicStates()));
}

TEST_F(ControlTest, OwnPartsAreTheLookAndTheCaptionNotTheControlOrItsOtherChildren)
{
    boost::shared_ptr<Control> button = MakeButton({"Default"});
    // This child is attached to the control directly, not under its parts root, as other code
    // would add one.
    ObjectPtr other = Kavo::CreateEmptyObject();
    other->AttachTo(button);
    EXPECT_FALSE(button->IsOwnPart(button));
    EXPECT_FALSE(button->IsOwnPart(other));
    EXPECT_TRUE(button->IsOwnPart(button->GetPartsRoot()));
    EXPECT_TRUE(button->IsOwnPart(button->GetBasicStates()->default_));
}

TEST_F(ControlTest, KeysReachTheCallbacksFromAnySourceOnlyWhileEnabled)
{
    boost::shared_ptr<Control> button = MakeButton({"Default"});
    std::vector<int> keys;
    button->OnKeyDown = [&](Kavo::KeyCode::Type key) { keys.push_back(key); };
    Kavo::Components::ChildControl* childControl = button->GetChildControl();
    ASSERT_NE(nullptr, childControl);
    // The keys are sent in the name of an object with no tie to the control, which shows that the
    // source does not matter. Only A is heard, because B comes after the control was disabled.
    ObjectPtr stranger = Kavo::CreateEmptyObject();
    childControl->DispatchKeyDown(*stranger, Kavo::KeyCode::A);
    button->enabled.Set(false);
    childControl->DispatchKeyDown(*stranger, Kavo::KeyCode::B);
    EXPECT_EQ((std::vector<int>{Kavo::KeyCode::A}), keys);
}

TEST_F(ControlTest, AStateRequestShowsOneStateAndAnswersFalseForNoneOrTheShownOne)
{
    boost::shared_ptr<Control> button = MakeButton({"Default", "Hover"});
    Control::States& states = *button->GetBasicStates();
    EXPECT_FALSE(states.SetStateRequest(ObjectPtr()));
    EXPECT_FALSE(states.SetStateRequest(states.default_));
    // The holder keeps its true lock on the default look's render pipe to the end of the test. The
    // switch to hover still succeeds and answers true, but it can only turn off the old look's
    // input, not its drawing.
    Kavo::Switch::LockHolder held = states.default_->pipes.render.Lock(true);
    EXPECT_TRUE(states.SetStateRequest(states.hover));
    EXPECT_EQ(states.hover, states.GetCurrentState());
    EXPECT_FALSE(states.default_->pipes.input.Get());
    EXPECT_TRUE(states.default_->pipes.render.Get()) << "a true lock keeps it drawn";
}

TEST_F(ControlTest, WithoutACaptionTheTextIsEmptyAndOneWarningIsWritten)
{
    boost::shared_ptr<Control> button = MakeButton({"Default"});
    button->SetText("Play");
    EXPECT_EQ("", button->GetText());
    EXPECT_EQ(L"", button->GetWideText());
    EXPECT_EQ(nullptr, button->GetTextObject());
    // Four calls above ran without a caption, yet the log holds one warning, not one for each.
    EXPECT_EQ(1u, log.WarningCount());
}

TEST_F(ControlTest, PushedStatesKeepTheirPathsIncludingOneMadeFromTheControlsOwnModel)
{
    WriteLook("Panel/Look");
    // The panel's own model is a plain look; engine code makes the control from it.
    WriteModel("Panel", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                        "<Data NAME=\"Rectangle\" Type=\"Kavo::Components::Rectangle\" SizeX=\"10\" SizeY=\"10\"/>"
                        "</Data><Data NAME=\"States\" Default=\"./Panel/Look\" Hover=\"Panel\"/></Model>");
    // The model's own type is a plain object, so asking for a Control here makes one around it.
    // Its hover state names the same model, but that look is built as the plain object, which has
    // no states to build in turn, so the nesting ends there.
    boost::shared_ptr<Control> panel = Kavo::CreateObject<Control>(std::string("Panel"));
    ASSERT_NE(nullptr, panel->GetBasicStates()->hover);
    panel->PushControlData(false);
    panel->GetModel().Save();
    // The control is released and the model unregistered so that the next one is built from the
    // saved file and not from what is still in memory.
    panel.reset();
    models.UnregisterModel("Panel");

    const std::string saved = ReadModelFile("Panel");
    // The file must name the hover look by the path it was given, although that is the model being
    // saved; the default look is checked only by loading it again.
    EXPECT_NE(std::string::npos, saved.find("Hover=\"Panel\"")) << saved;
    boost::shared_ptr<Control> reloaded = Kavo::CreateObject<Control>(std::string("Panel"));
    EXPECT_NE(nullptr, reloaded->GetBasicStates()->hover);
    EXPECT_NE(nullptr, reloaded->GetBasicStates()->default_);
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(ControlTest, AControlWhoseStateNamesItsOwnControlModelIsBuiltOnceWithAnErrorRow)
{
    WriteLook("Looks/Plain");
    WriteModel("Loop", "<Model TYPE=\"Kavo::GUI::Control\"><Data NAME=\"States\" Default=\"Looks/Plain\" "
                       "Hover=\"Loop\"/></Model>");
    // Here the model itself makes a control, so building its hover look would need another such
    // control with its own hover look, and so on without end. The outer control must still come
    // out with its default look, and the log must hold at least one error.
    boost::shared_ptr<Control> loop = boost::dynamic_pointer_cast<Control>(Kavo::CreateObject("Loop"));
    ASSERT_NE(nullptr, loop);
    EXPECT_NE(nullptr, loop->GetBasicStates()->default_);
    EXPECT_GE(log.ErrorCount(), 1u);
}

TEST_F(ControlTest, AReloadReplacesTheLookInsteadOfAddingASecondOne)
{
    boost::shared_ptr<Control> button = MakeButton({"Default", "Hover"});
    // Holding the old root keeps it alive through the reload, so the new root cannot get the same
    // address and the comparison below means something.
    const ObjectPtr oldParts = button->GetPartsRoot();
    button->PullData(true);
    EXPECT_NE(oldParts, button->GetPartsRoot());
    // The old look has to leave the control, or it would stay in the scene beside the new one.
    EXPECT_EQ(nullptr, oldParts->GetParent());
    EXPECT_EQ(button, button->GetPartsRoot()->GetParent());
    EXPECT_EQ("Default", Shown(*button->GetBasicStates()));
}

TEST_F(ControlTest, TheCaptionIsDrawnRightAfterTheLookWhereverItStandsAmongTheChildren)
{
    WriteModel("Labelled", "<Model TYPE=\"Kavo::GUI::Control\" Text=\"Caption\">"
                           + StatesRecord("States", {"Default"}) + "</Model>");
    boost::shared_ptr<Control> control = Place<Control>("Labelled", Vector(200, 200));
    ASSERT_NE(nullptr, control);
    control->SetText("ab");
    // The badge is made from the same model as the caption, so only its place among the children
    // and its single character set it apart.
    boost::shared_ptr<Kavo::Text> badge = Kavo::CreateObject<Kavo::Text>(std::string("Caption"));
    badge->SetText("c");
    badge->AttachTo(control);
    control->PushControlData(true); // the caption becomes the last child

    // Confirms that the caption now stands behind the badge; if it stood before it, plain child
    // order would give the expected drawing order and the test would prove nothing.
    ASSERT_EQ(badge, control->GetChildren()->at(control->GetChildren()->size() - 2));
    std::string order;
    // Each entry that is not a clip adds one letter: b when its object lies within the badge, c
    // otherwise.
    for (const Kavo::DrawListEntry& entry : Kavo::BuildRenderList(game.GetRootObject()))
        if (entry.kind != Kavo::PipeEntryKind::Clip)
            order += Kavo::GUI::IsWithin(entry.render->GetObject(), ObjectPtr(badge)) ? "b" : "c";
    EXPECT_EQ("ccb", order) << "the caption's two characters before the later child's one";
    control->GetModel().Save();
    // The caption's early place in the drawing must not end up in the saved model.
    EXPECT_EQ(std::string::npos, ReadModelFile("Labelled").find("RenderOrder")) << ReadModelFile("Labelled");
}
