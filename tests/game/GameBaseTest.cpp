/*
 * Tests how GameBase routes input, tracks the shape under the mouse and updates its three trees:
 * the scene, the utility objects and the cursors. The fixture starts a game on a fake host, places
 * shapes and listeners in those trees, and has their handlers write rows to one shared log. A test
 * moves the host's mouse or sends an event, then takes the log and compares the rows, so the order
 * of calls is checked along with their content. Further tests cover focus loss, the debug camera,
 * cursor switching, the Lua interface and components destroyed while the game still refers to
 * them.
 */
#include "GameTestSupport.h"
#include "ScenePlacing.h"
#include "tests/application/LuaTestSupport.h"

#include "Kavo/application/GameBase.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/object/Components/Polygon.h"
#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/object/ObjectCreation.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KavoTest;
using Kavo::GameBase;
using Kavo::InputEvent;
using Kavo::InputEventType;
using Kavo::KeyCode;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::Components::CustomInput;
using Kavo::Components::Spatial;

namespace
{

// The character is L'a' whatever the key, since the tests here tell key events apart by type and
// key code.
InputEvent Key(InputEventType::Type type, KeyCode::Type key = KeyCode::A)
{
    return InputEvent(type, key, L'a');
}

InputEvent Mouse(InputEventType::Type type, const Vector& position, int wheel = 0)
{
    return InputEvent(type, 0, Kavo::MouseButton::Left, position, wheel);
}

// Counts its ticks.
class TickCounter : public Kavo::Components::Update
{
public:
    explicit TickCounter(Kavo::Object& owner) : Update(owner) {}
    int GetUsedmemory() const override { return GetBaseUsedMemory(); }
    std::string GetType() const override { return "Test::TickCounter"; }
    void OnUpdate(float) override { ++ticks; }
    int ticks = 0;
};

class GameBaseTest : public ::testing::Test
{
public:
    GameBaseTest()
    {
        game.SetHost(&host);
        game.Init();
    }
    ~GameBaseTest() override
    {
        // A shape can send a leave notification while it is destroyed, and that handler writes to
        // `log`. Shutting down here takes the trees apart while the log still exists; as the last
        // member it would otherwise be destroyed before the game.
        game.Shutdown();
        // The handler is static and outlives the game object, while the one set by a test captures
        // that test's locals by reference. Clearing it keeps the next test from calling into a
        // dead frame.
        GameBase::SetFocusDropHandler(GameBase::FocusDropHandler());
    }

    // A box of the size centred on the local point.
    Spatial* AddBox(const ObjectPtr& object, const Vector& size, const Vector& centre = Vector())
    {
        auto* box = object->AddComponent<Kavo::Components::Rectangle>();
        box->Set(Kavo::Rect(centre, centre + size));
        Record(*box, object->GetName());
        return box;
    }
    ObjectPtr Shape(const std::string& name, const ObjectPtr& parent, const Vector& position,
                    const Vector& size = Vector(100, 100))
    {
        ObjectPtr object = PlaceObject(name, parent, position);
        AddBox(object, size);
        return object;
    }
    // The Spatial's mouse notifications, written to the log.
    void Record(Spatial& spatial, const std::string& name)
    {
        spatial.OnMouseEnter = [this, name](Vector) { log.push_back("enter " + name); };
        spatial.OnMouseLeave = [this, name](Vector) { log.push_back("leave " + name); };
        spatial.OnMouseDown = [this, name](Kavo::MouseButton::Type, Vector p) { log.push_back("down " + name + At(p)); };
        spatial.OnMouseUp = [this, name](Kavo::MouseButton::Type, Vector p) { log.push_back("up " + name + At(p)); };
        spatial.OnMouseWheel = [this, name](int delta) { log.push_back("wheel " + name + " " + std::to_string(delta)); };
        spatial.OnMouseMove = [this, name](Vector p, Vector d) { log.push_back("move " + name + At(p) + At(d)); };
    }
    // An input component that writes "<name> <event type>" for every event it sees.
    CustomInput* Listen(const ObjectPtr& object, std::function<void(const InputEvent&)> also = nullptr)
    {
        // The name "Input" is what a test passes to RemoveComponent when it wants to replace the
        // listener.
        auto* input = object->AddComponent<CustomInput>("Input");
        const std::string name = object->GetName();
        // The row is written before `also` runs, so it is in the log even when `also` detaches the
        // object. The bool argument is left untouched.
        input->OnEvent = [this, name, also](const InputEvent& event, bool&) {
            log.push_back(name + " " + std::to_string(int(event.type)));
            if (also)
                also(event);
        };
        return input;
    }
    static std::string At(const Vector& v)
    {
        return " (" + std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + ")";
    }
    // Moves the host's mouse first, because the hover update that follows works from the host's
    // position. Sending a mouse event alone does not move the host's mouse.
    void MoveMouse(const Vector& position)
    {
        host.MoveMouse(position);
        game.UpdateSpatialComponentUnderMouse();
    }
    std::string UnderMouse() const
    {
        Spatial* spatial = game.GetSpatialComponentUnderMouse();
        return spatial ? spatial->GetObject().GetName() : std::string("(none)");
    }
    // Swapping empties the log as it is read, so the next comparison sees just the rows written
    // since this one.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    // Taken by value so that a temporary from Key or Mouse becomes a named object that can be
    // passed on.
    void Send(InputEvent event) { game.OnInputEvent(event); }

    // Declared before the game, which is given its address, and so destroyed after it.
    FakeGameHost host;
    GameBase game;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(GameBaseTest, AnEventGoesToTheFocusedComponentOfItsTypeElseToTheSceneThenToTheCursors)
{
    ObjectPtr board = PlaceObject("Board", game.GetRootObject(), Vector());
    Listen(board);
    ObjectPtr dialog = PlaceObject("Dialog", game.GetUtilityObjectsRoot(), Vector());
    CustomInput* dialogInput = Listen(dialog);
    // Must come before Listen, which copies the name for its rows; a later rename would not show
    // in the log.
    game.GetCursorsRoot()->SetName("Cursors");
    Listen(game.GetCursorsRoot());

    game.SetFocusedInputComponent(InputEventType::KeyDown, dialogInput);
    EXPECT_TRUE(host.keyboardVisible);
    // The number in a row is the event type. KeyDown is the one type with a focused component, so
    // 7 goes to the dialog and skips the board, while 9 and 8 find no focus and go to the scene.
    // The cursors hear the event in each case, after the others.
    const struct
    {
        InputEventType::Type type;
        Log expected;
    } cases[] = {
        {InputEventType::KeyDown, {"Dialog 7", "Cursors 7"}},
        {InputEventType::Character, {"Board 9", "Cursors 9"}},
        {InputEventType::KeyUp, {"Board 8", "Cursors 8"}},
    };
    for (const auto& c : cases)
    {
        Send(Key(c.type));
        EXPECT_EQ(TakeLog(), c.expected) << "event type " << c.type;
    }

    // A null component clears the slot, which hides the keyboard and sends key-downs to the scene
    // again.
    game.SetFocusedInputComponent(InputEventType::KeyDown, nullptr);
    EXPECT_FALSE(host.keyboardVisible);
    Send(Key(InputEventType::KeyDown));
    EXPECT_EQ(TakeLog(), (Log{"Board 7", "Cursors 7"}));
}

TEST_F(GameBaseTest, ThePressOutsideTheFocusedObjectsShapesTakesEveryFocusAway)
{
    ObjectPtr dialog = Shape("Dialog", game.GetUtilityObjectsRoot(), Vector(100, 100));
    // A second shape on the same object, away from the first. A press on it must keep the focus,
    // since the focus belongs to the object and not to one of its shapes.
    AddBox(dialog, Vector(50, 50), Vector(200, 0));
    CustomInput* input = Listen(dialog);
    std::vector<std::string> unpressed;
    GameBase::SetFocusDropHandler([&](Kavo::Object& object) { unpressed.push_back(object.GetName()); });
    game.SetFocusedInputComponent(InputEventType::KeyDown, input);
    game.SetFocusedInputComponent(InputEventType::Character, input);

    // The order matters: the two presses that keep the focus come first, as the last one drops it
    // and nothing sets it again.
    const struct
    {
        Vector at;
        bool keepsFocus;
    } presses[] = {
        {Vector(100, 100), true}, // its first shape
        {Vector(300, 100), true}, // another shape of the same object
        {Vector(600, 600), false}, // nothing
    };
    for (const auto& press : presses)
    {
        MoveMouse(press.at);
        Send(Mouse(InputEventType::MouseDown, press.at));
        EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::KeyDown) == input, press.keepsFocus) << At(press.at);
        EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::Character) == input, press.keepsFocus);
    }
    // The handler hears of the dialog twice because it held two slots, key-down and character, and
    // the press outside drops both.
    EXPECT_EQ(unpressed, (Log{"Dialog", "Dialog"}));
    EXPECT_FALSE(host.keyboardVisible);
}

TEST_F(GameBaseTest, TheTopmostShapeWhoseOwnTestPassesIsUnderTheMouse)
{
    struct Case
    {
        const char* name;
        std::function<void(GameBaseTest&)> build;
        Vector mouse;
        const char* expected;
    };
    // Later shapes are drawn on top, so in most cases the expected shape competes with another at
    // the same place. In the utility case the console is built first and still wins, which shows
    // that the tree counts before the order of building.
    const Case cases[] = {
        {"drawn later wins",
         [](GameBaseTest& t) {
             t.Shape("Lower", t.game.GetRootObject(), Vector(100, 100));
             t.Shape("Upper", t.game.GetRootObject(), Vector(120, 100));
         },
         Vector(110, 100), "Upper"},
        {"a child is drawn after its parent",
         [](GameBaseTest& t) {
             ObjectPtr parent = t.Shape("Parent", t.game.GetRootObject(), Vector(100, 100));
             // The position is relative to the parent, so the child lies at (100, 100) in the
             // scene. The sibling is built after it but stands far away and cannot hide it.
             t.Shape("Child", parent, Vector(0, 0), Vector(20, 20));
             t.Shape("Sibling", t.game.GetRootObject(), Vector(400, 100));
         },
         Vector(105, 105), "Child"},
        {"the exact test lets the one below win",
         [](GameBaseTest& t) {
             t.Shape("Lower", t.game.GetRootObject(), Vector(100, 100), Vector(200, 200));
             ObjectPtr triangle = PlaceObject("Triangle", t.game.GetRootObject(), Vector(100, 100));
             auto* shape = triangle->AddComponent<Kavo::Components::Polygon>();
             // The mouse at (190, 190) is the local point (90, 90). That is inside the triangle's
             // bounding box, which runs from 0 to 100 on both axes, but beyond its slanted edge,
             // where x + y = 100. A test of the box alone would wrongly pick the triangle.
             shape->Get().AddPoint(Vector(0, 0));
             shape->Get().AddPoint(Vector(100, 0));
             shape->Get().AddPoint(Vector(0, 100));
         },
         Vector(190, 190), "Lower"},
        {"the utility objects before the scene",
         [](GameBaseTest& t) {
             t.Shape("Console", t.game.GetUtilityObjectsRoot(), Vector(100, 100));
             t.Shape("Scene", t.game.GetRootObject(), Vector(100, 100));
         },
         Vector(100, 100), "Console"},
        {"a mirrored shape",
         [](GameBaseTest& t) {
             ObjectPtr mirrored = t.Shape("Mirrored", t.game.GetRootObject(), Vector(100, 100), Vector(100, 40));
             mirrored->GetTransform()->SetScale(Kavo::Scale(-1, 1));
         },
         Vector(140, 110), "Mirrored"},
        {"a turned shape",
         [](GameBaseTest& t) {
             ObjectPtr turned = t.Shape("Turned", t.game.GetRootObject(), Vector(100, 100), Vector(100, 20));
             // A quarter turn in radians, after which the long side of the box runs along y. The
             // next case has the same shape and puts the mouse where the unturned box would have
             // reached along x.
             turned->GetTransform()->SetAngle(Kavo::Angle(1.5707964f));
         },
         Vector(100, 140), "Turned"},
        {"a turned shape outside its turned box",
         [](GameBaseTest& t) {
             ObjectPtr turned = t.Shape("Turned", t.game.GetRootObject(), Vector(100, 100), Vector(100, 20));
             turned->GetTransform()->SetAngle(Kavo::Angle(1.5707964f));
         },
         Vector(140, 100), "(none)"},
        {"an invisible shape",
         [](GameBaseTest& t) {
             t.Shape("Lower", t.game.GetRootObject(), Vector(100, 100));
             // Drawn last and so on top, but an alpha of 0 takes it out of the search and the
             // shape below is found.
             t.Shape("Invisible", t.game.GetRootObject(), Vector(100, 100))->GetTransform()->SetAlpha(0);
         },
         Vector(100, 100), "Lower"},
        {"a subtree with its input off",
         [](GameBaseTest& t) {
             t.Shape("Lower", t.game.GetRootObject(), Vector(100, 100));
             t.Shape("Off", t.game.GetRootObject(), Vector(100, 100))->pipes.input.Set(false);
         },
         Vector(100, 100), "Lower"},
    };
    for (const Case& c : cases)
    {
        // Starting the game again gives every case empty trees, so a shape of an earlier case
        // cannot be hit. The host set by the fixture stays in use.
        game.Shutdown();
        game.Init();
        c.build(*this);
        MoveMouse(c.mouse);
        EXPECT_EQ(UnderMouse(), c.expected) << c.name;
    }
}

TEST_F(GameBaseTest, TheMouseLeavesTheOldShapeBeforeItEntersTheNewOneAndItsEventsReachTheShapeUnderIt)
{
    ObjectPtr aObject = Shape("A", game.GetRootObject(), Vector(100, 100));
    auto* a = static_cast<Spatial*>(aObject->GetSpatialComponents().front().get());
    Shape("B", game.GetRootObject(), Vector(300, 100));

    MoveMouse(Vector(100, 100));
    // A move within the same shape logs nothing: enter and leave are sent when the shape under the
    // mouse changes, not on every update.
    MoveMouse(Vector(110, 100));
    MoveMouse(Vector(300, 100));
    EXPECT_EQ(TakeLog(), (Log{"enter A", "leave A", "enter B"}));
    EXPECT_EQ(game.GetPreviousSpatialComponentUnderMouse(), a);

    // Moves the host's mouse without a hover update, so the MouseMove event is what notices the
    // change. The last known position was (300, 100), which gives the delta (10,10) in the log.
    host.MoveMouse(Vector(310, 110));
    Send(Mouse(InputEventType::MouseMove, Vector(310, 110)));
    Send(Mouse(InputEventType::MouseDown, Vector(310, 110)));
    Send(Mouse(InputEventType::MouseUp, Vector(310, 110)));
    Send(Mouse(InputEventType::MouseWheel, Vector(310, 110), -2));
    EXPECT_EQ(TakeLog(), (Log{"move B (310,110) (10,10)", "down B (310,110)", "up B (310,110)", "wheel B -2"}));

    MoveMouse(Vector(600, 600));
    EXPECT_EQ(TakeLog(), (Log{"leave B"}));
    EXPECT_EQ(UnderMouse(), "(none)");
}

TEST_F(GameBaseTest, AHoverUpdateAskedForByAnEnterHandlerRunsOnceMoreAfterThePassNotInsideIt)
{
    ObjectPtr a = Shape("A", game.GetRootObject(), Vector(100, 100));
    Shape("B", game.GetRootObject(), Vector(300, 100));
    auto* aBox = static_cast<Spatial*>(a->GetSpatialComponents().front().get());
    aBox->OnMouseEnter = [this](Vector) {
        log.push_back("enter A begins");
        host.MoveMouse(Vector(300, 100));
        // Two requests made inside a running pass. Neither runs at once, as "enter A ends" is
        // logged before "leave A", and together they lead to a single further pass that finds B.
        game.UpdateSpatialComponentUnderMouse();
        game.UpdateSpatialComponentUnderMouse();
        log.push_back("enter A ends");
    };

    MoveMouse(Vector(100, 100));
    EXPECT_EQ(TakeLog(), (Log{"enter A begins", "enter A ends", "leave A", "enter B"}));
    EXPECT_EQ(UnderMouse(), "B");
}

TEST_F(GameBaseTest, HandlersThatKeepChangingTheShapeUnderTheMouseGetABoundedNumberOfPasses)
{
    // Created before the mouse moves, so that it catches the warning about the pass limit.
    KavoTest::LogCapture rows;
    ObjectPtr a = Shape("A", game.GetRootObject(), Vector(100, 100));
    auto* box = static_cast<Spatial*>(a->GetSpatialComponents().front().get());
    int enters = 0;
    // It flees the mouse when it enters and comes back when it leaves, asking for a look each time.
    box->OnMouseEnter = [&](Vector) {
        ++enters;
        a->GetTransform()->SetPosition(Vector(500, 500));
        game.UpdateSpatialComponentUnderMouse();
    };
    box->OnMouseLeave = [&](Vector) {
        a->GetTransform()->SetPosition(Vector(100, 100));
        game.UpdateSpatialComponentUnderMouse();
    };
    // Pass 1 enters A, which jumps to (500, 500); pass 2 finds nothing there, leaves A and brings
    // it back; pass 3 enters again. Sixteen passes hold eight such pairs, hence eight enters.
    MoveMouse(Vector(110, 110));
    EXPECT_EQ(8, enters) << "sixteen passes: enter, leave, enter, ...";
    EXPECT_TRUE(rows.Contains("still changes after 16 passes"));
    // The handlers capture this test's locals by reference, so they must be gone before it
    // returns. They would also start the chase again on the move below.
    box->OnMouseEnter = decltype(box->OnMouseEnter)();
    box->OnMouseLeave = decltype(box->OnMouseLeave)();
    MoveMouse(Vector(600, 600));
    EXPECT_EQ(UnderMouse(), "(none)");
}

TEST_F(GameBaseTest, EntriesOfDestroyedComponentsAreClearedAndNeverCalled)
{
    ObjectPtr board = PlaceObject("Board", game.GetRootObject(), Vector());
    ObjectPtr dialog = Shape("Dialog", game.GetUtilityObjectsRoot(), Vector(100, 100));
    // The dialog closes itself on Enter, as a dialog's input does, while it holds the focus.
    CustomInput* dialogInput = Listen(dialog, [&](const InputEvent& event) {
        if (event.key == KeyCode::Enter)
            dialog->Detach();
    });
    game.SetFocusedInputComponent(InputEventType::KeyDown, dialogInput);
    game.SetFocusedInputComponent(InputEventType::Character, dialogInput);
    MoveMouse(Vector(100, 100));
    Spatial* dialogBox = game.GetSpatialComponentUnderMouse();
    ASSERT_NE(dialogBox, nullptr);

    Send(Key(InputEventType::KeyDown, KeyCode::Enter));
    // The detach in the handler left this pointer as the remaining owner. Dropping it destroys the
    // input and the box, and the game's focus and hover entries must turn null by themselves.
    dialog.reset();
    EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::KeyDown), nullptr);
    EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::Character), nullptr);
    EXPECT_EQ(game.GetSpatialComponentUnderMouse(), nullptr);
    EXPECT_FALSE(host.keyboardVisible);
    Listen(board);
    // Throws away the dialog's rows so far. The board starts listening after the dialog is gone,
    // so what follows can come from the board alone.
    TakeLog();
    Send(Key(InputEventType::KeyDown));
    Send(Mouse(InputEventType::MouseDown, Vector(100, 100)));
    // Nothing is logged for the dialog: with the focus entry empty the key falls through to the
    // scene, and the press finds no shape to notify.
    EXPECT_EQ(TakeLog(), (Log{"Board 7", "Board 1"}));

    // The scene's handler of a press destroys the shape under the mouse: the shape hears nothing.
    ObjectPtr target = Shape("Target", game.GetRootObject(), Vector(300, 300));
    board->RemoveComponent("Input");
    // The handler must not hold a strong reference, or the shape would survive its detach and the
    // destruction during the event would never happen.
    Kavo::ObjectWeakPtr weakTarget = target;
    Listen(board, [weakTarget](const InputEvent&) {
        if (ObjectPtr shape = weakTarget.lock())
            shape->Detach();
    });
    MoveMouse(Vector(300, 300));
    TakeLog();
    // Leaves the scene as the owner, so the detach inside the event handler leads to the
    // destruction of the shape while the event is still being processed.
    target.reset();
    Send(Mouse(InputEventType::MouseDown, Vector(300, 300)));
    // Its object's last owner was the walk over the scene: the mouse leaves the shape as it goes.
    EXPECT_EQ(TakeLog(), (Log{"Board 1", "leave Target"}));
    EXPECT_EQ(game.GetSpatialComponentUnderMouse(), nullptr);
    // The leave just sent would normally make the target the previous shape; that entry must be
    // cleared too, or it would point to a destroyed component.
    EXPECT_EQ(game.GetPreviousSpatialComponentUnderMouse(), nullptr);
    game.Update(0.125f);
}

TEST_F(GameBaseTest, FocusLossHoldsTheSceneStillWhileTheUtilityObjectsAndCursorsGoOn)
{
    RunLua("focusCalls = {}\n"
           "function OnFocusLost() table.insert(focusCalls, 'lost') end\n"
           "function OnFocusGain() table.insert(focusCalls, 'gain') end");
    auto* scene = PlaceObject("Scene", game.GetRootObject(), Vector())->AddComponent<TickCounter>();
    auto* utility = PlaceObject("Console", game.GetUtilityObjectsRoot(), Vector())->AddComponent<TickCounter>();
    auto* cursor = PlaceObject("Cursor", game.GetCursorsRoot(), Vector())->AddComponent<TickCounter>();

    // One frame for all three trees. Of the next two, run without focus, the scene gets none and
    // stays at 1 tick, while the console and the cursor reach 3.
    game.Update(0.125f);
    game.OnFocusLost();
    EXPECT_TRUE(game.IsFocusLocked());
    game.Update(0.125f);
    game.Update(0.125f);
    EXPECT_EQ(scene->ticks, 1);
    EXPECT_EQ(utility->ticks, 3);
    EXPECT_EQ(cursor->ticks, 3);

    game.OnFocusGain();
    EXPECT_FALSE(game.IsFocusLocked());
    EXPECT_TRUE(game.GetRootObject()->pipes.update.Get());
    game.Update(0.125f);
    EXPECT_EQ(scene->ticks, 2);
    EXPECT_EQ(Eval<std::string>("table.concat(focusCalls, ' ')"), "lost gain");
    // The script state is shared through the ScriptManager singleton, so these globals would still
    // be there for later tests, which also gain and lose the focus.
    RunLua("focusCalls, OnFocusLost, OnFocusGain = nil, nil, nil");
}

TEST_F(GameBaseTest, TheCursorsFollowTheMouseOnEveryEvent)
{
    // The event sent is a key press and carries no position, so the cursors' root must take its
    // place from the host's mouse.
    host.MoveMouse(Vector(321, 123));
    Send(Key(InputEventType::KeyDown));
    EXPECT_EQ(game.GetCursorsRoot()->GetTransform()->GetGlobalPosition(), Vector(321, 123));
}

TEST_F(GameBaseTest, TheDebugCameraMovesTheSceneOnlyAtDebugLevelWithControlHeld)
{
    const float step = 0.125f;
    // With a step of 0.125 s the expected values mean 500 units per second (0.125 * 500 = 62.5), a
    // change in scale of 1.5 per second (1 + 0.125 * 1.5 = 1.1875) and a quarter turn per second.
    // The last two rows break one condition each, the cheat level or the Control key, and expect
    // no movement.
    const struct
    {
        KeyCode::Type key;
        Kavo::CheatLevel::Type cheatLevel;
        bool control;
        Vector position;
        float scale;
        float angle;
    } cases[] = {
        {KeyCode::Left, Kavo::CheatLevel::Debug, true, Vector(62.5f, 0), 1, 0},
        {KeyCode::Right, Kavo::CheatLevel::Debug, true, Vector(-62.5f, 0), 1, 0},
        {KeyCode::Up, Kavo::CheatLevel::Debug, true, Vector(0, 62.5f), 1, 0},
        {KeyCode::Down, Kavo::CheatLevel::Debug, true, Vector(0, -62.5f), 1, 0},
        {KeyCode::NumpadAdd, Kavo::CheatLevel::Debug, true, Vector(), 1.1875f, 0},
        {KeyCode::NumpadSubtract, Kavo::CheatLevel::Debug, true, Vector(), 0.8125f, 0},
        {KeyCode::PageDown, Kavo::CheatLevel::Debug, true, Vector(), 1, step * 1.5707964f},
        {KeyCode::PageUp, Kavo::CheatLevel::Debug, true, Vector(), 1, -step * 1.5707964f},
        {KeyCode::Left, Kavo::CheatLevel::Test, true, Vector(), 1, 0},
        {KeyCode::Left, Kavo::CheatLevel::Debug, false, Vector(), 1, 0},
    };
    for (const auto& c : cases)
    {
        // The debug camera is the transform of the scene's root: moving the scene right shows what
        // lies to the left. It is put back before each case so that steps do not add up.
        Kavo::Components::Transform* camera = game.GetRootObject()->GetTransform();
        camera->SetPosition(Vector());
        camera->SetScale(Kavo::Scale(1, 1));
        camera->SetAngle(0);
        host.cheatLevel = c.cheatLevel;
        host.keys = {c.key};
        if (c.control)
            host.keys.insert(KeyCode::Control);
        game.Update(step);
        EXPECT_EQ(camera->GetPosition(), c.position) << KeyCode::GetName(c.key) << " level " << c.cheatLevel;
        EXPECT_EQ(camera->GetScale().x, c.scale);
        EXPECT_FLOAT_EQ(float(camera->GetAngle()), c.angle);
    }

    host.keys = {KeyCode::Control, KeyCode::NumpadMultiply};
    game.Update(step);
    EXPECT_EQ(game.GetRootObject()->GetTransform()->GetPosition(), Vector());
    EXPECT_EQ(game.GetRootObject()->GetTransform()->GetScale().y, 1.0f);
}

TEST_F(GameBaseTest, SetCursorShowsTheCursorsOfThatNameOnly)
{
    // All start hidden, so a cursor found visible afterwards was shown by SetCursor.
    for (const char* name : {"Default", "Hand", "Gears"})
        PlaceObject(name, game.GetCursorsRoot(), Vector())->pipes.render.Set(false);
    game.SetCursor("Hand");
    for (const char* name : {"Default", "Hand", "Gears"})
        EXPECT_EQ(game.GetCursorsRoot()->GetChild(name)->pipes.render.Get(), std::string(name) == "Hand") << name;
    // An unknown name shows nothing and still hides the cursor that was showing.
    game.SetCursor("Missing");
    EXPECT_FALSE(game.GetCursorsRoot()->GetChild("Hand")->pipes.render.Get());
}

TEST_F(GameBaseTest, ScriptsReachTheTreesTheFocusAndTheShapeUnderTheMouse)
{
    LuaErrors errors;
    ObjectPtr board = Shape("Board", game.GetRootObject(), Vector(100, 100));
    CustomInput* input = Listen(board);
    MoveMouse(Vector(100, 100));
    // `hovered` stays a global on purpose: the end of the test uses it after the board is gone.
    RunLua("local game = GetGame()\n"
            "boardName = game:GetObject('Board'):GetName()\n"
            "rootChild = game:GetRootObject():GetChild('Board'):GetName()\n"
            "hovered = game:GetSpatialComponentUnderMouse()\n"
           "game:SetFocusedInputComponent(InputEventType.KeyDown, game:GetObject('Board'):GetInput())");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    EXPECT_EQ(Eval<std::string>("boardName"), "Board");
    EXPECT_EQ(Eval<std::string>("rootChild"), "Board");
    EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::KeyDown), input);

    RunLua("GetGame():SetFocusedInputComponent(InputEventType.KeyDown, nil)");
    EXPECT_EQ(game.GetFocusedInputComponent(InputEventType::KeyDown), nullptr);

    board->Detach();
    board.reset();
    Kavo::ScriptManager::GetInstance()->CollectGarbage(); // the Lua temporaries held the object too
    // The script still holds the hovered shape, whose component no longer exists. Using it must
    // raise one script error that says so, and not reach the destroyed component.
    RunLua("hovered:GetObject()");
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_NE(errors.Line().find("not attached"), std::string::npos) << errors.Line();
    RunLua("boardName, rootChild, hovered = nil, nil, nil");
}

} // namespace
