/*
 * Checks how ChildControl components hear of events on the objects below them and who may claim an
 * event. A dispatch runs the controller's virtual handler and the handler of the object's Script;
 * if the event stays unclaimed, it goes on to the next controller above, still naming the object
 * where it began. The Lua controllers built by the fixture write each call to the global childLog,
 * which TakeLog reads and empties. Building a scene logs attach events itself, so tests call
 * TakeLog after the setup and before the part they check.
 */
#include "ObjectTestSupport.h"

#include "Kavo/application/Alpha.h"
#include "Kavo/application/Anchor.h"
#include "Kavo/application/Angle.h"
#include "Kavo/application/Scale.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Transform.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::Components::ChildControl;

namespace
{

// A derived control whose virtual handlers count the calls and may claim the events.
class ClaimingControl : public ChildControl
{
public:
    using ChildControl::ChildControl;
    // The answer the virtual handler gives; a test sets it before dispatching.
    bool claim = false;
    int calls = 0;

protected:
    // Overwrites handled with claim, so the outcome shows whether this decision stood or the
    // script's answer replaced it.
    void OnChildPositionChange(Kavo::Object&, bool& handled, const Vector&) override
    {
        ++calls;
        handled = claim;
    }
};

// Offers a running game, the collected script reports and a Lua side whose controllers log what
// they hear.
class ChildControlTest : public ::testing::Test
{
protected:
    // Defines the Lua function Controller, which returns a table with a logging function for each
    // handler name. A log line holds the owner's name, the event, the object and then the values,
    // for example "Middle OnChildPositionChange Leaf 1,2". The line is written before the answer
    // is looked at, so a handler that raises an error is logged as well.
    ChildControlTest()
    {
        // Field reads through pcall because asking a bound value for a member it lacks may raise
        // an error. Describe depends on the order of its tests: x and y first, then angle, and
        // what is left is printed as an alpha.
        lua.Run("childLog = {}\n"
                "local handlers = { 'OnChildAttach', 'OnChildDetach', 'OnChildPositionChange',\n"
                "  'OnChildAnchorChange', 'OnChildAngleChange', 'OnChildScaleChange', 'OnChildAlphaChange',\n"
                "  'OnChildMouseEnter', 'OnChildMouseLeave', 'OnChildMouseDown', 'OnChildMouseUp',\n"
                "  'OnChildMouseWheel', 'OnChildMouseMove', 'OnKeyDown', 'OnKeyUp', 'OnCharacter' }\n"
                "local function Field(v, k) local ok, r = pcall(function() return v[k] end) if ok then return r end end\n"
                "local function Describe(v)\n"
                "  if type(v) ~= 'userdata' then return tostring(v) end\n"
                "  local x = Field(v, 'x') if x ~= nil then return x .. ',' .. Field(v, 'y') end\n"
                "  local a = Field(v, 'angle') if a ~= nil then return 'angle ' .. a end\n"
                "  return 'alpha ' .. tostring(Field(v, 'value'))\n"
                "end\n"
                "function Controller(answer)\n"
                "  local controller = { answer = answer }\n"
                "  for _, name in ipairs(handlers) do\n"
                "    controller[name] = function(self, object, ...)\n"
                "      local parts = { self.o:GetName(), name, object:GetName() }\n"
                "      for _, value in ipairs({ ... }) do table.insert(parts, Describe(value)) end\n"
                "      table.insert(childLog, table.concat(parts, ' '))\n"
                "      if self.answer == 'fail' then error('controller broke') end\n"
                "      if self.answer ~= 'none' then return self.answer end\n"
                "    end\n"
                "  end\n"
                "  return controller\n"
                "end",
                {"childLog", "Controller", "controllerMade"});
    }

    // Gives the object a Script whose instance logs every child event and answers with the Lua
    // expression: true, false, 'none' (no return) or 'fail' (an error).
    static Kavo::Components::Script* GiveController(const ObjectPtr& object, const std::string& answer)
    {
        // The answer is pasted in as Lua source, so text needs its own quotes, as in 'none' within
        // the C++ string. The global controllerMade only carries the new table over to C++.
        RunObjectLua("controllerMade = Controller(" + answer + ")");
        Kavo::Components::Script* script = object->GetScript();
        // An existing Script is kept and only its instance replaced, so a test can change the
        // answer halfway through.
        if (!script)
            script = object->AddComponent<Kavo::Components::Script>("Script");
        script->SetHandler(LuaGlobal("controllerMade"));
        object->InitScript();
        return script;
    }
    // The object is attached to its parent before it has a controller of its own, so a controller
    // above hears that attach.
    static ObjectPtr Controlled(const std::string& name, const ObjectPtr& parent, const std::string& answer)
    {
        ObjectPtr object = MakeObject(name, parent);
        object->AddComponent<ChildControl>("ChildControl");
        GiveController(object, answer);
        return object;
    }
    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = LuaStrings("childLog");
        // The handlers look childLog up by name on each call, so they write to the new table from
        // here on.
        RunObjectLua("childLog = {}");
        return log;
    }

    TestGame game;
    ScriptReports reports;
    // Declared last and so destroyed first, while the game and the reports still exist; the
    // globals it looks after can refer to objects of the game.
    ScopedLuaGlobals lua;
};

// One row of the claim table: what the script answers, what the virtual handler says, and what
// must follow from the two.
struct ClaimCase
{
    // A Lua expression, handed to GiveController as it is.
    const char* answer;
    bool virtualClaims;
    bool topHears;
    // Whether the script's behaviour must leave a report: expected for a missing answer and for an
    // error, not for true or false.
    bool reported;
};

// The script has the last word. When it answers false, the event climbs even if the virtual
// handler claimed it; when it gives no answer or fails, the event climbs as well and the script is
// reported.
TEST_F(ChildControlTest, TheScriptsAnswerDecidesAndUnclaimedEventsClimbWithTheObjectWhereTheyBegan)
{
    ObjectPtr top = Controlled("Top", game.GetRootObject(), "false");
    ObjectPtr middle = MakeObject("Middle", top);
    auto* control = middle->AddComponent<ClaimingControl>("ChildControl");
    ObjectPtr plain = MakeObject("Plain", middle);
    ObjectPtr leaf = MakeObject("Leaf", plain);
    TakeLog();

    const ClaimCase cases[] = {
        {"false", false, true, false}, {"true", false, false, false}, {"false", true, true, false},
        {"'none'", true, true, true},  {"'fail'", false, true, true},  {"true", true, false, false},
    };
    for (const ClaimCase& claimCase : cases)
    {
        SCOPED_TRACE(std::string(claimCase.answer) + (claimCase.virtualClaims ? ", virtual claims" : ""));
        GiveController(middle, claimCase.answer);
        control->claim = claimCase.virtualClaims;
        control->calls = 0;
        // Plain lies between Leaf and Middle but has no controller, so the search has to go past
        // it.
        ASSERT_EQ(control, leaf->GetParentController());
        control->DispatchChildPositionChange(*leaf, Vector(1, 2));
        std::vector<std::string> expected = {"Middle OnChildPositionChange Leaf 1,2"};
        if (claimCase.topHears)
            expected.push_back("Top OnChildPositionChange Leaf 1,2");
        EXPECT_EQ(expected, TakeLog());
        // The virtual handler runs once whatever the script answers.
        EXPECT_EQ(1, control->calls);
        // Take also empties the reports; otherwise the failing row would spill into the last one,
        // which expects none.
        EXPECT_EQ(claimCase.reported, !reports.Take().empty());
    }

    // Without a script the virtual handler's decision stands.
    middle->RemoveComponent("Script");
    control->claim = true;
    control->DispatchChildPositionChange(*leaf, Vector(1, 2));
    // Middle has no script left to write a line, and Top is not reached because the event was
    // claimed.
    EXPECT_TRUE(TakeLog().empty());
    control->claim = false;
    control->DispatchChildPositionChange(*leaf, Vector(1, 2));
    EXPECT_EQ(std::vector<std::string>{"Top OnChildPositionChange Leaf 1,2"}, TakeLog());
}

// Calls each dispatch function once and compares the arguments as Lua sees them. Top answers true
// and is the only controller, so there is one line for each call.
TEST_F(ChildControlTest, EveryEventReachesItsHandlerWithItsValues)
{
    ObjectPtr top = Controlled("Top", game.GetRootObject(), "true");
    ObjectPtr leaf = MakeObject("Leaf", top);
    TakeLog();
    ChildControl& control = *top->GetChildControl();
    control.DispatchChildAttach(*leaf);
    control.DispatchChildDetach(*leaf);
    control.DispatchChildPositionChange(*leaf, Vector(1, 2));
    control.DispatchChildAnchorChange(*leaf, Kavo::Anchor(3, 4));
    control.DispatchChildAngleChange(*leaf, Kavo::Angle(0.5f));
    control.DispatchChildScaleChange(*leaf, Kavo::Scale(2, 3));
    control.DispatchChildAlphaChange(*leaf, Kavo::Alpha(0.25f));
    control.DispatchChildMouseEnter(*leaf, Vector(5, 6));
    control.DispatchChildMouseLeave(*leaf, Vector(7, 8));
    // The handlers receive buttons as numbers: Right arrives as 3 and Left as 1.
    control.DispatchChildMouseDown(*leaf, Kavo::MouseButton::Right, Vector(9, 10));
    control.DispatchChildMouseUp(*leaf, Kavo::MouseButton::Left, Vector(11, 12));
    control.DispatchChildMouseWheel(*leaf, -2);
    control.DispatchChildMouseMove(*leaf, Vector(13, 14), Vector(0.5f, -0.5f));
    // Key and character events name the controller's own object here, not a child.
    control.DispatchKeyDown(*top, Kavo::KeyCode::Enter);
    control.DispatchKeyUp(*top, Kavo::KeyCode::Escape);
    // The character reaches Lua as its code: hexadecimal E9 is 233.
    control.DispatchCharacter(*top, L'\u00e9');
    const std::string enter = std::to_string(Kavo::KeyCode::Enter);
    const std::string escape = std::to_string(Kavo::KeyCode::Escape);
    const std::vector<std::string> expected = {
        "Top OnChildAttach Leaf",
        "Top OnChildDetach Leaf",
        "Top OnChildPositionChange Leaf 1,2",
        "Top OnChildAnchorChange Leaf 3,4",
        "Top OnChildAngleChange Leaf angle 0.5",
        "Top OnChildScaleChange Leaf 2,3",
        "Top OnChildAlphaChange Leaf alpha 0.25",
        "Top OnChildMouseEnter Leaf 5,6",
        "Top OnChildMouseLeave Leaf 7,8",
        "Top OnChildMouseDown Leaf 3 9,10",
        "Top OnChildMouseUp Leaf 1 11,12",
        "Top OnChildMouseWheel Leaf -2",
        "Top OnChildMouseMove Leaf 13,14 0.5,-0.5",
        "Top OnKeyDown Top " + enter,
        "Top OnKeyUp Top " + escape,
        "Top OnCharacter Top 233",
    };
    EXPECT_EQ(expected, TakeLog());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

// Handlers get the old value, while the new one is already what the Transform returns afterwards.
// The start values are position 0,0, angle 0 and alpha 1.
TEST_F(ChildControlTest, TransformChangesBelowAreHeardWithTheValueFromBeforeTheChange)
{
    lua.Run("Mover = {}\n"
            "function Mover:OnPositionChange(previous) error('own hook broke') end",
            {"Mover"});
    // Both controllers answer false, so a change on the leaf is heard by Middle first and by Top
    // after it.
    ObjectPtr top = Controlled("Top", game.GetRootObject(), "false");
    ObjectPtr middle = Controlled("Middle", top, "false");
    ObjectPtr leaf = MakeObject("Leaf", middle);
    auto* leafTransform = leaf->AddComponent<Kavo::Components::Transform>("Transform");
    auto* middleTransform = middle->AddComponent<Kavo::Components::Transform>("Transform");
    AttachScript(leaf, "Mover");
    TakeLog();

    leafTransform->SetPosition(Vector(3, 4));
    leafTransform->SetAngle(Kavo::Angle(0.5f));
    // The search starts above the object that changed, so Middle's controller hears nothing of its
    // own alpha and only Top logs it.
    middleTransform->SetAlpha(Kavo::Alpha(0.5f));
    const std::vector<std::string> expected = {
        "Middle OnChildPositionChange Leaf 0,0", "Top OnChildPositionChange Leaf 0,0",
        "Middle OnChildAngleChange Leaf angle 0", "Top OnChildAngleChange Leaf angle 0",
        "Top OnChildAlphaChange Middle alpha 1"};
    EXPECT_EQ(expected, TakeLog());
    // The leaf's own failing hook is reported; the change and its reports went on.
    EXPECT_NE(std::string::npos, reports.Take().find("own hook broke"));
    EXPECT_EQ(Vector(3, 4), leafTransform->GetPosition());
}

// The button's own script runs before the controller above it. Middle claims both events, so Top
// stays silent.
TEST_F(ChildControlTest, MouseEventsOnShapesBelowAreHeardAfterTheShapesOwnHandlers)
{
    lua.Run("Button = {}\n"
            "function Button:OnMouseDown(button, position) table.insert(childLog, 'Button OnMouseDown ' .. button) end",
            {"Button"});
    ObjectPtr top = Controlled("Top", game.GetRootObject(), "false");
    ObjectPtr middle = Controlled("Middle", top, "true");
    ObjectPtr button = MakeObject("Button", middle);
    auto* shape = button->AddComponent<Kavo::Components::Rectangle>("Rectangle");
    AttachScript(button, "Button");
    std::vector<std::string> callbacks;
    // The C++ callback writes to a list of its own, so this shows that it ran but not when it ran
    // relative to the script.
    shape->OnMouseDown = [&](Kavo::MouseButton::Type, Vector) { callbacks.push_back("callback"); };
    TakeLog();

    shape->DispatchMouseDown(Kavo::MouseButton::Left, Vector(2, 3));
    // The button's script has no wheel handler; the event must reach Middle all the same.
    shape->DispatchMouseWheel(-1);
    const std::vector<std::string> expected = {"Button OnMouseDown 1", "Middle OnChildMouseDown Button 1 2,3",
                                               "Middle OnChildMouseWheel Button -1"};
    EXPECT_EQ(expected, TakeLog());
    EXPECT_EQ(std::vector<std::string>{"callback"}, callbacks);
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

// Unlike events of children, a key event begins at the controller of the object itself and climbs
// from there. Kid has a logging controller too, so an event going downwards would show up as an
// extra line.
TEST_F(ChildControlTest, KeyEventsStartAtTheObjectsOwnControllerAndNeverReachDescendants)
{
    ObjectPtr top = Controlled("Top", game.GetRootObject(), "false");
    ObjectPtr field = Controlled("Field", top, "false");
    Controlled("Kid", field, "false");
    TakeLog();
    field->GetChildControl()->DispatchKeyDown(*field, Kavo::KeyCode::A);
    const std::string a = std::to_string(Kavo::KeyCode::A);
    EXPECT_EQ((std::vector<std::string>{"Field OnKeyDown Field " + a, "Top OnKeyDown Field " + a}), TakeLog());
}

TEST_F(ChildControlTest, ADisabledControllerPassesAttachAndDetachOnAndSwallowsTheRest)
{
    ObjectPtr top = Controlled("Top", game.GetRootObject(), "false");
    ObjectPtr middle = Controlled("Middle", top, "false");
    // From here on Middle logs nothing itself. Attach and detach must still reach Top, while the
    // mouse and position events sent to Middle are dropped and do not climb.
    middle->GetChildControl()->enabled.Set(false);
    TakeLog();
    ObjectPtr leaf = MakeObject("Leaf", middle);
    middle->GetChildControl()->DispatchChildMouseDown(*leaf, Kavo::MouseButton::Left, Vector(1, 1));
    middle->GetChildControl()->DispatchChildPositionChange(*leaf, Vector(1, 1));
    lua.Set("leaf", leaf);
    // Being disabled does not hide a controller: the leaf still finds Middle as its parent
    // controller. An object with no parent finds nil.
    lua.Run("controllerOwner = leaf:GetParentController():GetObject():GetName()\n"
            "controllerOff = not leaf:GetParent():GetChildControl().enabled:Get()\n"
            "noController = leaf:GetChildControl() == nil and CreateObject():GetParentController() == nil",
            {"controllerOwner", "controllerOff", "noController"});
    EXPECT_EQ("Middle", Eval<std::string>("controllerOwner"));
    EXPECT_TRUE(Eval<bool>("controllerOff"));
    EXPECT_TRUE(Eval<bool>("noController"));
    leaf->Detach();
    EXPECT_EQ((std::vector<std::string>{"Top OnChildAttach Leaf", "Top OnChildDetach Leaf"}), TakeLog());
}

// The set of handlers is collected at the first dispatch after an instance is installed and is
// then kept for that instance. Scripts therefore have to define their handlers before the first
// event arrives.
TEST_F(ChildControlTest, TheHandlerTableIsBuiltOnceForEachScriptInstance)
{
    ObjectPtr top = MakeObject("Top", game.GetRootObject());
    ChildControl* control = top->AddComponent<ChildControl>("ChildControl");
    Kavo::Components::Script* script = top->AddComponent<Kavo::Components::Script>("Script");
    ObjectPtr leaf = MakeObject("Leaf", top);
    // Attaching Leaf already caused a dispatch. The Script component exists by then but has no
    // instance, so nothing can be logged.
    EXPECT_TRUE(TakeLog().empty()) << "no instance yet";

    // An instance installed after the first dispatch is heard.
    GiveController(top, "true");
    control->DispatchChildMouseWheel(*leaf, 1);
    EXPECT_EQ(std::vector<std::string>{"Top OnChildMouseWheel Leaf 1"}, TakeLog());

    // The table stays with the instance: a function added later is not heard, one taken away is
    // not called.
    lua.Set("top", top);
    // Removes two handlers from an instance already in use and keeps one of them in lateHandler
    // for later. The wheel dispatch that follows must neither log nor raise an error.
    RunObjectLua("local instance = top:GetScript():GetHandler()\n"
                 "lateHandler = instance.OnChildMouseLeave instance.OnChildMouseLeave = nil\n"
                 "instance.OnChildMouseWheel = nil");
    control->DispatchChildMouseWheel(*leaf, 1);
    EXPECT_TRUE(TakeLog().empty());
    // A new instance means a new collection, so the wheel handler removed above is no longer an
    // issue.
    GiveController(top, "true");
    RunObjectLua("top:GetScript():GetHandler().OnChildMouseLeave = nil");
    // This first dispatch fixes the set while OnChildMouseLeave is absent. Putting the function
    // back afterwards comes too late, so the leave event adds no line.
    control->DispatchChildMouseEnter(*leaf, Vector(0, 0));
    RunObjectLua("top:GetScript():GetHandler().OnChildMouseLeave = lateHandler lateHandler = nil");
    control->DispatchChildMouseLeave(*leaf, Vector(0, 0));
    EXPECT_EQ(std::vector<std::string>{"Top OnChildMouseEnter Leaf 0,0"}, TakeLog());
    // It was the same Script component all along; only its instance was exchanged.
    EXPECT_EQ(script, top->GetScript());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

// Fixes the order on attach: the child's own script hook, then the controller above, then the C++
// onAttach callback. On detach the child's hook again comes before the controller.
TEST_F(ChildControlTest, AttachAndDetachAreHeardAfterTheChildsOwnHookAndOnlyOnceTheControllerExists)
{
    lua.Run("Child = {}\n"
            "function Child:OnAttach() table.insert(childLog, 'Child OnAttach') end\n"
            "function Child:OnDetach() table.insert(childLog, 'Child OnDetach') end",
            {"Child"});
    // As when a model loads: the children are attached before the parent's components exist.
    ObjectPtr panel = MakeObject("Panel");
    ObjectPtr early = MakeObject("Early", panel);
    panel->AddComponent<ChildControl>("ChildControl");
    GiveController(panel, "true");
    panel->AttachTo(game.GetRootObject());
    EXPECT_TRUE(TakeLog().empty()) << "children attached before the ChildControl are not heard";

    ObjectPtr late = MakeObject("Late");
    // The script is given while Late has no parent, so OnAttach first runs at the AttachTo below.
    AttachScript(late, "Child");
    late->SetOnAttach([] { RunObjectLua("table.insert(childLog, 'onAttach')"); });
    late->AttachTo(panel);
    // Early has no controller, so Panel is the nearest one both before and after the move and
    // hears the detach as well as the attach.
    late->AttachTo(early);
    late->Detach();
    const std::vector<std::string> expected = {
        "Child OnAttach", "Panel OnChildAttach Late", "onAttach",
        // A move detaches from the old parent, then attaches to the new one.
        "Child OnDetach", "Panel OnChildDetach Late", "Child OnAttach", "Panel OnChildAttach Late", "onAttach",
        "Child OnDetach", "Panel OnChildDetach Late"};
    EXPECT_EQ(expected, TakeLog());

    // The ChildControl of an object being destroyed hears nothing of its children going.
    panel->Detach();
    // Drops the test's handle on the detached panel. Early is still held by its own variable and
    // outlives its parent.
    panel.reset();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

// Covers handlers that pull the scene apart while an event is under way: one lets go of the object
// and of the controller that called it, the other removes the controller about to be told. The
// collectgarbage calls drop leftover Lua references at once, so nothing stays alive by accident.
TEST_F(ChildControlTest, HandlersThatReleaseTheObjectOrTheirControllerMidDispatchAreSafe)
{
    lua.Run("Releaser = {}\n"
            "function Releaser:OnChildPositionChange(object, position)\n"
            "  table.insert(childLog, 'Releaser ' .. object:GetName())\n"
            "  object:Detach() self.o:RemoveComponent('ChildControl') collectgarbage()\n"
            "  return false\n"
            "end\n"
            "Leaver = {}\n"
            "function Leaver:OnDetach() panel:RemoveComponent('ChildControl') collectgarbage() end",
            {"Releaser", "Leaver", "panel"});
    ObjectPtr top = Controlled("Top", game.GetRootObject(), "false");
    ObjectPtr middle = MakeObject("Middle", top);
    ChildControl* control = middle->AddComponent<ChildControl>("ChildControl");
    AttachScript(middle, "Releaser");
    ObjectPtr leaf = MakeObject("Leaf", middle);
    Kavo::ObjectWeakPtr watch = leaf;
    // From here only the tree holds the leaf, so the detach inside the handler gives up the last
    // lasting reference.
    leaf.reset();
    TakeLog();
    // The pointer returned by lock lives until the end of this statement and keeps the leaf alive
    // during the dispatch. The controller is removed during the same call, so control must not be
    // used afterwards.
    control->DispatchChildPositionChange(*watch.lock(), Vector(1, 2));
    EXPECT_TRUE(watch.expired());
    // Although its controller was gone by then, the handler's false still sent the position event
    // on to Top, as the last line of the log shows.
    EXPECT_EQ(nullptr, middle->GetChildControl());
    // The detach inside the handler is heard first (its controller was still there to pass it on).
    EXPECT_EQ((std::vector<std::string>{"Releaser Leaf", "Top OnChildDetach Leaf",
                                        "Top OnChildPositionChange Leaf 1,2"}),
              TakeLog());

    // A child whose own detach hook removes the former parent's controller: nobody hears the rest.
    ObjectPtr panel = Controlled("Panel", top, "true");
    lua.Set("panel", panel);
    ObjectPtr child = MakeObject("Child", panel);
    AttachScript(child, "Leaver");
    TakeLog();
    // Panel would have claimed the event with true. Its controller is removed by the child's hook
    // before the event is sent, so Panel logs nothing and Top hears the detach instead.
    child->Detach();
    EXPECT_EQ(nullptr, panel->GetChildControl());
    EXPECT_EQ(std::vector<std::string>{"Top OnChildDetach Child"}, TakeLog());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

} // namespace
