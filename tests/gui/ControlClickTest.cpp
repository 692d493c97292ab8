// A release acts on a control (its OnMouseUp, a trigger's toggle) only when the press of that
// button began on the control, whatever happened between the two.

#include "GuiTestSupport.h"

using namespace KavoTest;
using Kavo::MouseButton;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::GUI::Control;
using Kavo::GUI::Trigger;

namespace
{

const Vector FirstPlace(200, 200);
const Vector OtherPlace(500, 200);
const Vector Nowhere(900, 900);

enum Step
{
    OverFirst,
    OverOther,
    Off,
    Down,
    Up,
    // The screen goes and the next one puts its control where the first was (as a screen that a
    // press closed is replaced on the next frame).
    NextScreen,
};

struct ClickCase
{
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> acts;
};

class ControlClickTest : public GuiFixture
{
protected:
    ~ControlClickTest() override { ClearScene(); }

    // A screen (a plain group under the scene) with a control of the type at each place.
    ObjectPtr PlaceScreen(const std::string& type, const std::vector<std::pair<std::string, Vector>>& controls)
    {
        ObjectPtr screen = Kavo::CreateEmptyObject();
        screen->AttachTo(game.GetRootObject());
        for (const auto& entry : controls)
        {
            boost::shared_ptr<Control> control = Place<Control>(type, entry.second);
            if (!control)
                continue;
            control->AttachTo(screen);
            Listen(*control, entry.first);
        }
        game.UpdateSpatialComponentUnderMouse();
        return screen;
    }

    void Listen(Control& control, const std::string& name)
    {
        control.OnMouseUp = [this, name](MouseButton::Type, Vector) { acts.push_back("up " + name); };
        if (auto* trigger = dynamic_cast<Trigger*>(&control))
            trigger->OnPressedStateChange = [this, name] { acts.push_back("toggle " + name); };
    }

    void Run(const std::string& type, Step step)
    {
        switch (step)
        {
        case OverFirst: MoveMouse(FirstPlace); break;
        case OverOther: MoveMouse(OtherPlace); break;
        case Off: MoveMouse(Nowhere); break;
        case Down: Press(); break;
        case Up: Release(); break;
        case NextScreen:
            screen->Detach();
            screen = PlaceScreen(type, {{"next", FirstPlace}});
            break;
        }
    }

    ObjectPtr screen;
    std::vector<std::string> acts;
};

} // namespace

TEST_F(ControlClickTest, AReleaseActsOnlyWhenThePressBeganOnTheControl)
{
    WriteModel("Button", "<Model TYPE=\"Kavo::GUI::Control\">"
                             + StatesRecord("States", {"Default", "Hover", "Pressed"}) + "</Model>");
    WriteModel("Toggle", "<Model TYPE=\"Kavo::GUI::Trigger\">" + StatesRecord("States", {"Default", "Hover", "Pressed"})
                             + StatesRecord("PressedStates", {"Default", "Hover"}) + "</Model>");
    const ClickCase cases[] = {
        {"press and release on it", {OverFirst, Down, Up}, {"up first"}},
        {"release without a press", {OverFirst, Up}, {}},
        {"press on it, release elsewhere", {OverFirst, Down, OverOther, Up}, {}},
        {"press elsewhere, release on it", {OverOther, Down, OverFirst, Up}, {}},
        // The press that was released elsewhere is over: a later press elsewhere ends on it.
        {"its press released elsewhere, then another press", {OverFirst, Down, Off, Up, OverOther, Down, OverFirst, Up},
         {}},
        {"pressed, moved off and back, released on it", {OverFirst, Down, Off, OverFirst, Up}, {"up first"}},
        {"its press closed the screen: the next control under the release", {OverFirst, Down, NextScreen, Up}, {}},
        {"the next screen's control clicked afterwards", {OverFirst, Down, NextScreen, Up, Down, Up}, {"up next"}},
    };
    for (const char* type : {"Button", "Toggle"})
        for (const ClickCase& c : cases)
        {
            SCOPED_TRACE(std::string(type) + ": " + c.name);
            MoveMouse(Nowhere);
            screen = PlaceScreen(type, {{"first", FirstPlace}, {"other", OtherPlace}});
            for (Step step : c.steps)
                Run(type, step);
            std::vector<std::string> expected;
            for (const std::string& act : c.acts)
            {
                expected.push_back(act);
                // A trigger's release that acts also toggles it.
                if (std::string(type) == "Toggle")
                    expected.push_back("toggle " + act.substr(3));
            }
            EXPECT_EQ(expected, acts);
            acts.clear();
            MoveMouse(Nowhere);
            screen->Detach();
        }
}
