/*
 * Feeds hand-made events to an InputSystem and a Mouse and checks the state they keep. InputSystem
 * holds the pressed keys and buttons, the mouse position, the cursor of a press and the mouse-over
 * flag. Mouse keeps its own current and previous position but asks the attached InputSystem about
 * buttons, so tests of both send an event to each object that should learn of it. Moves requested
 * by code take the other direction: they go through a SystemCursorMover, replaced here by a fake
 * that records the client pixels.
 */
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Mouse.h"
#include "Kavo/application/SystemCursorMover.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kavo;

namespace
{

InputEvent MouseEvent(InputEventType::Type type, MouseButton::Type button, float x, float y)
{
    return InputEvent(type, 0, button, Vector(x, y), 0);
}

InputEvent KeyEvent(InputEventType::Type type, KeyCode::Type key) { return InputEvent(type, key, 0); }

// A window whose client area shows design units 1:2 from a viewport offset of (100, 50) pixels.
class FakeCursorMover : public SystemCursorMover
{
public:
    // The offset is added after scaling: design (20, 10) becomes (100 + 40, 50 + 20), which is
    // (140, 70).
    Vector DesignToClientPosition(const Vector& design) const override
    {
        return Vector(100 + design.x * 2, 50 + design.y * 2);
    }
    // Only records the request, so the tests can check the pixels without touching a real cursor.
    void SetSystemCursorPosition(const IntegerVector& client) override { moves.push_back(client); }

    // Kept in call order: the size tells how many moves were asked for and back() is the latest.
    std::vector<IntegerVector> moves;
};

} // namespace

TEST(InputSystem, KeysArePressedBetweenDownAndUp)
{
    InputSystem input;
    EXPECT_FALSE(input.IsKeyPressed(KeyCode::Enter));
    input.OnInputEvent(KeyEvent(InputEventType::KeyDown, KeyCode::Enter));
    input.OnInputEvent(KeyEvent(InputEventType::KeyDown, KeyCode::Enter)); // auto-repeat
    EXPECT_TRUE(input.IsKeyPressed(KeyCode::Enter));
    EXPECT_FALSE(input.IsKeyPressed(KeyCode::NumpadEnter));
    // A character event carries KeyCode::None and must leave the held Enter key as it is.
    input.OnInputEvent(InputEvent(InputEventType::Character, KeyCode::None, L'\r'));
    EXPECT_TRUE(input.IsKeyPressed(KeyCode::Enter));
    // One release ends the press although two KeyDown events came before it: the state is a flag,
    // not a count.
    input.OnInputEvent(KeyEvent(InputEventType::KeyUp, KeyCode::Enter));
    EXPECT_FALSE(input.IsKeyPressed(KeyCode::Enter));
}

TEST(InputSystem, ValuesOutsideTheStateArraysAreNeverPressed)
{
    InputSystem input;
    // With every key and button down, an index wrongly clamped or wrapped into the arrays would
    // read true and fail the checks below.
    for (int key = 0; key < KeyCode::Count; ++key)
        input.OnInputEvent(KeyEvent(InputEventType::KeyDown, static_cast<KeyCode::Type>(key)));
    for (int button = 0; button < MouseButton::Count; ++button)
        input.OnInputEvent(MouseEvent(InputEventType::MouseDown, static_cast<MouseButton::Type>(button), 0, 0));
    EXPECT_TRUE(input.IsKeyPressed(KeyCode::PageDown));
    EXPECT_TRUE(input.IsMouseButtonPressed(MouseButton::Right));
    for (int outside : {-1, 100, 1000, -100000})
        EXPECT_FALSE(input.IsKeyPressed(outside)) << outside;
    for (int outside : {-1, 4, 1000})
        EXPECT_FALSE(input.IsMouseButtonPressed(outside)) << outside;

    // Events carrying such values change nothing either.
    input.OnInputEvent(KeyEvent(InputEventType::KeyDown, static_cast<KeyCode::Type>(250)));
    // The value is outside the button array, so this release must not clear any held button.
    input.OnInputEvent(MouseEvent(InputEventType::MouseUp, static_cast<MouseButton::Type>(9), 1, 1));
    EXPECT_TRUE(input.IsMouseButtonPressed(MouseButton::Right));
}

TEST(InputSystem, ButtonsMousePositionAndTheCursorOfAPress)
{
    InputSystem input;
    input.OnInputEvent(MouseEvent(InputEventType::MouseMove, MouseButton::None, 5, 6));
    // A move updates the mouse position whether or not a button is held.
    EXPECT_EQ(input.GetMousePosition(), Vector(5, 6));
    EXPECT_EQ(input.GetCursorPosition(0), Vector()); // no button held: no cursor

    input.OnInputEvent(MouseEvent(InputEventType::MouseDown, MouseButton::Left, 10, 20));
    EXPECT_TRUE(input.IsMouseButtonPressed(MouseButton::Left));
    EXPECT_FALSE(input.IsMouseButtonPressed(MouseButton::Right));
    EXPECT_EQ(input.GetMousePosition(), Vector(10, 20));
    EXPECT_EQ(input.GetCursorPosition(0), Vector(10, 20));

    input.OnInputEvent(MouseEvent(InputEventType::MouseMove, MouseButton::None, 30, 40));
    EXPECT_EQ(input.GetCursorPosition(0), Vector(30, 40)); // follows the mouse while held
    // One press gives one cursor, at index 0. Any other index, negative ones included, answers
    // with a default Vector instead of failing.
    EXPECT_EQ(input.GetCursorPosition(1), Vector());
    EXPECT_EQ(input.GetCursorPosition(-1), Vector());

    // The event holds (0, 0); taking that over would make the mouse jump to the origin at each
    // turn of the wheel.
    input.OnInputEvent(MouseEvent(InputEventType::MouseWheel, MouseButton::None, 0, 0));
    EXPECT_EQ(input.GetMousePosition(), Vector(30, 40)); // the wheel carries no position

    // The position of the release itself still counts: the mouse ends at (50, 60), not at the last
    // move.
    input.OnInputEvent(MouseEvent(InputEventType::MouseUp, MouseButton::Left, 50, 60));
    EXPECT_FALSE(input.IsMouseButtonPressed(MouseButton::Left));
    EXPECT_EQ(input.GetMousePosition(), Vector(50, 60));
    EXPECT_EQ(input.GetCursorPosition(0), Vector()); // the only cursor is removed

    // A release without a cursor changes only the button and the position.
    input.OnInputEvent(MouseEvent(InputEventType::MouseUp, MouseButton::Right, 7, 8));
    EXPECT_EQ(input.GetMousePosition(), Vector(7, 8));
    EXPECT_EQ(input.GetCursorPosition(0), Vector());
}

TEST(InputSystem, MouseOverFollowsEnterAndLeave)
{
    InputSystem input;
    EXPECT_FALSE(input.IsMouseOver());
    // The steps run in order on one InputSystem. The move in between must not end the mouse-over
    // state, and the second enter shows that a leave is not final.
    const std::pair<InputEventType::Type, bool> steps[] = {
        {InputEventType::MouseEnter, true},
        {InputEventType::MouseMove, true},
        {InputEventType::MouseLeave, false},
        {InputEventType::MouseEnter, true},
    };
    for (const auto& step : steps)
    {
        input.OnInputEvent(InputEvent(step.first));
        EXPECT_EQ(input.IsMouseOver(), step.second) << step.first;
    }
}

TEST(InputSystem, SetCursorPositionMovesTheSystemCursorInClientPixels)
{
    FakeCursorMover mover;
    InputSystem input(&mover);
    // Scene (101, -31) is design (50.5, -15.5), client (201, 19) before truncation toward zero.
    input.SetCursorPosition(Vector(101.f, -31.f));
    // The stored position stays in scene units with its fraction; only the value passed to the
    // mover is converted and truncated.
    EXPECT_EQ(input.GetMousePosition(), Vector(101.f, -31.f));
    // Without a recorded move the next line would index an empty vector, so the test has to stop
    // here.
    ASSERT_EQ(mover.moves.size(), 1u);
    EXPECT_EQ(mover.moves[0], IntegerVector(201, 19));

    // Halving gives design (-30.3, -15), and the fake turns that into 100 - 60.6 and 50 - 30.
    // Rounding to nearest would also give 39, so the next case is needed to tell the modes apart.
    input.SetCursorPosition(Vector(-60.6f, -30.f)); // client (39.4, 20): truncated
    EXPECT_EQ(mover.moves.back(), IntegerVector(39, 20));
    // Rounding down would give (-2, -2) here.
    input.SetCursorPosition(Vector(-101.5f, -51.5f)); // client (-1.5, -1.5): toward zero
    EXPECT_EQ(mover.moves.back(), IntegerVector(-1, -1));

    // Without a mover the position is still stored and no system cursor is moved.
    InputSystem unattached;
    unattached.SetCursorPosition(Vector(3, 4));
    EXPECT_EQ(unattached.GetMousePosition(), Vector(3, 4));
}

TEST(Mouse, MovesUpdateThePreviousPositionOtherEventsDoNot)
{
    InputSystem input;
    Mouse mouse;
    mouse.AttachInputSystem(&input);
    // Both objects get the same event because each keeps a position of its own.
    auto dispatch = [&](const InputEvent& event) {
        input.OnInputEvent(event);
        mouse.OnInputEvent(event);
    };
    // The first move sets the position to (1, 2); the second shifts that into the previous
    // position and stores (3, 4).
    dispatch(MouseEvent(InputEventType::MouseMove, MouseButton::None, 1, 2));
    dispatch(MouseEvent(InputEventType::MouseMove, MouseButton::None, 3, 4));
    EXPECT_EQ(mouse.GetPosition(), Vector(3, 4));
    EXPECT_EQ(mouse.GetPreviousPosition(), Vector(1, 2));

    // The press carries (9, 9). InputSystem takes it over, Mouse does not, so the two positions
    // differ until the next move.
    dispatch(MouseEvent(InputEventType::MouseDown, MouseButton::Middle, 9, 9));
    EXPECT_EQ(mouse.GetPosition(), Vector(3, 4));
    EXPECT_EQ(mouse.GetPreviousPosition(), Vector(1, 2));
    EXPECT_EQ(input.GetMousePosition(), Vector(9, 9));
}

TEST(Mouse, ButtonQueriesReadTheInputSystem)
{
    InputSystem input;
    Mouse mouse;
    // Without an InputSystem to ask, the query answers false.
    EXPECT_FALSE(mouse.IsButtonPressed()); // not attached yet
    mouse.AttachInputSystem(&input);

    struct Case
    {
        MouseButton::Type button;
        bool left, middle, right;
    } cases[] = {
        {MouseButton::Left, true, false, false},
        {MouseButton::Middle, false, true, false},
        {MouseButton::Right, false, false, true},
    };
    for (const Case& c : cases)
    {
        // The event goes to the InputSystem alone, so a true answer from the mouse can only come
        // from there.
        input.OnInputEvent(MouseEvent(InputEventType::MouseDown, c.button, 0, 0));
        EXPECT_EQ(mouse.IsLeftButtonPressed(), c.left) << c.button;
        EXPECT_EQ(mouse.IsMiddleButtonPressed(), c.middle) << c.button;
        EXPECT_EQ(mouse.IsRightButtonPressed(), c.right) << c.button;
        EXPECT_TRUE(mouse.IsButtonPressed()) << c.button;
        // Releasing before the next row keeps one button held at a time; otherwise the false
        // columns would not hold.
        input.OnInputEvent(MouseEvent(InputEventType::MouseUp, c.button, 0, 0));
        EXPECT_FALSE(mouse.IsButtonPressed()) << c.button;
    }
}

TEST(Mouse, SetPositionMovesTheSystemCursorAndKeepsThePreviousPosition)
{
    FakeCursorMover mover;
    InputSystem input(&mover);
    Mouse mouse;
    mouse.AttachInputSystem(&input);
    // Sent to the mouse only: its position is now (8, 8) and its previous position is still the
    // default.
    mouse.OnInputEvent(MouseEvent(InputEventType::MouseMove, MouseButton::None, 8, 8));

    // Replaces (8, 8) without shifting it into the previous position, unlike a move event.
    mouse.SetPosition(Vector(40, 20));
    EXPECT_EQ(mouse.GetPosition(), Vector(40, 20));
    EXPECT_EQ(mouse.GetPreviousPosition(), Vector());
    EXPECT_EQ(input.GetMousePosition(), Vector(40, 20));
    ASSERT_EQ(mover.moves.size(), 1u);
    // Scene (40, 20) is design (20, 10), which the fake maps to (140, 70).
    EXPECT_EQ(mover.moves[0], IntegerVector(140, 70));
}
