/*
 * Checks what Lua scripts see of the input classes: the enumeration tables, the fields of an
 * event, the input system's state and the mouse. The tests put C++ values or pointers into Lua
 * globals, feed events from C++ or from script, and read results back through Eval. The Lua state
 * outlives a single test, so globals that point at a test's local objects are set to nil at its
 * end.
 */
#include "LuaTestSupport.h"

#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Mouse.h"
#include "Kavo/application/SystemCursorMover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kavo;
using KavoTest::Eval;
using KavoTest::Lua;
using KavoTest::RunLua;

namespace
{

// Stands in for the system cursor. Design and client coordinates are the same here, so a recorded
// move shows only the conversion done before the mover is called.
class RecordingCursorMover : public SystemCursorMover
{
public:
    Vector DesignToClientPosition(const Vector& design) const override { return design; }
    void SetSystemCursorPosition(const IntegerVector& client) override { moves.push_back(client); }

    std::vector<IntegerVector> moves;
};

} // namespace

TEST(LuaInput, EnumerationTablesHoldEveryNameWithItsValue)
{
    for (int key = 0; key < KeyCode::Count; ++key)
        EXPECT_EQ(Eval<int>(std::string("KeyCode.") + KeyCode::GetName(key)), key) << KeyCode::GetName(key);
    // The loop takes names and values from the same enumeration, so it would still pass if the
    // codes were renumbered. These literals pin two of them.
    EXPECT_EQ(Eval<int>("KeyCode.Num2"), 18);
    EXPECT_EQ(Eval<int>("KeyCode.Enter"), 69);

    const std::pair<const char*, int> others[] = {
        {"InputEventType.None", 0},     {"InputEventType.MouseDown", 1}, {"InputEventType.MouseUp", 2},
        {"InputEventType.MouseMove", 3}, {"InputEventType.MouseWheel", 4}, {"InputEventType.MouseEnter", 5},
        {"InputEventType.MouseLeave", 6}, {"InputEventType.KeyDown", 7}, {"InputEventType.KeyUp", 8},
        {"InputEventType.Character", 9}, {"MouseButton.None", 0},       {"MouseButton.Left", 1},
        {"MouseButton.Middle", 2},       {"MouseButton.Right", 3},
    };
    for (const auto& other : others)
        EXPECT_EQ(Eval<int>(other.first), other.second) << other.first;
}

TEST(LuaInput, ScriptsReadEveryFieldOfAnEvent)
{
    luabind::globals(Lua())["mouseEvent"] =
        InputEvent(InputEventType::MouseWheel, 0, MouseButton::Middle, Vector(3, 4), -2);
    // 0xE9 lies above the ASCII range: squeezed through a signed 8-bit char it would reach the
    // script as -23 instead of 233.
    luabind::globals(Lua())["charEvent"] = InputEvent(InputEventType::Character, KeyCode::None, L'\u00E9');
    luabind::globals(Lua())["keyEvent"] = InputEvent(InputEventType::KeyUp, KeyCode::Enter, 0);

    EXPECT_EQ(Eval<int>("mouseEvent:GetType()"), InputEventType::MouseWheel);
    EXPECT_TRUE(Eval<bool>("mouseEvent:IsMouseEvent()"));
    EXPECT_EQ(Eval<int>("mouseEvent:GetCursorIndex()"), 0);
    EXPECT_EQ(Eval<int>("mouseEvent:GetMouseButton()"), MouseButton::Middle);
    EXPECT_EQ(Eval<Vector>("mouseEvent:GetMousePosition()"), Vector(3, 4));
    EXPECT_EQ(Eval<int>("mouseEvent:GetMouseWheel()"), -2);
    EXPECT_TRUE(Eval<bool>("charEvent:IsCharEvent()"));
    EXPECT_FALSE(Eval<bool>("charEvent:IsKeyEvent()"));
    EXPECT_EQ(Eval<int>("charEvent:GetCharacter()"), 0xE9);
    EXPECT_TRUE(Eval<bool>("keyEvent:IsKeyEvent()"));
    EXPECT_TRUE(Eval<bool>("keyEvent:GetKeyCode() == KeyCode.Enter"));
}

TEST(LuaInput, InputSystemAnswersScriptsAndRefusesValuesOutsideItsState)
{
    InputSystem input;
    input.OnInputEvent(InputEvent(InputEventType::KeyDown, KeyCode::PageDown, 0));
    input.OnInputEvent(InputEvent(InputEventType::MouseDown, 0, MouseButton::Right, Vector(5, 6), 0));
    // This event is given no position and comes after the press, so the later reads of (5, 6) also
    // show that entering does not reset the cursor.
    input.OnInputEvent(InputEvent(InputEventType::MouseEnter));
    luabind::globals(Lua())["input"] = &input;

    EXPECT_TRUE(Eval<bool>("input:IsKeyPressed(KeyCode.PageDown)"));
    EXPECT_FALSE(Eval<bool>("input:IsKeyPressed(KeyCode.PageUp)"));
    EXPECT_TRUE(Eval<bool>("input:IsMouseButtonPressed(MouseButton.Right)"));
    // Buttons run from 0 to 3, so 4 and -1 sit just past either end. A script may pass any
    // integer, and the answer must be false, not an error.
    for (const char* outside : {"input:IsKeyPressed(100)", "input:IsKeyPressed(-1)", "input:IsKeyPressed(123456)",
                                "input:IsMouseButtonPressed(4)", "input:IsMouseButtonPressed(-1)"})
        EXPECT_FALSE(Eval<bool>(outside)) << outside;
    EXPECT_EQ(Eval<Vector>("input:GetMousePosition()"), Vector(5, 6));
    EXPECT_EQ(Eval<Vector>("input:GetCursorPosition(0)"), Vector(5, 6));
    // No event came for cursor 7, so it reads as the zero vector.
    EXPECT_EQ(Eval<Vector>("input:GetCursorPosition(7)"), Vector());
    EXPECT_TRUE(Eval<bool>("input:IsMouseOver()"));
    // The global holds the address of a local, so it is cleared before that local goes out of
    // scope.
    RunLua("input = nil");
}

TEST(LuaInput, MouseFromScripts)
{
    RecordingCursorMover mover;
    InputSystem input(&mover);
    Mouse mouse;
    mouse.AttachInputSystem(&input);
    luabind::globals(Lua())["mouse"] = &mouse;
    luabind::globals(Lua())["move"] = InputEvent(InputEventType::MouseMove, 0, MouseButton::None, Vector(7, 8), 0);

    // The event goes straight to the mouse, which takes its position unscaled and asks for no
    // system cursor move: the only move recorded below comes from SetPosition.
    RunLua("mouse:OnInputEvent(move)");
    EXPECT_EQ(mouse.GetPosition(), Vector(7, 8));
    RunLua("mouse:SetPosition(Vector(40, 20))");
    EXPECT_EQ(Eval<Vector>("mouse:GetPosition()"), Vector(40, 20));
    // SetPosition leaves the previous position alone: it is still the zero from before the move
    // event, not (7, 8).
    EXPECT_EQ(Eval<Vector>("mouse:GetPreviousPosition()"), Vector());
    ASSERT_EQ(mover.moves.size(), 1u);
    EXPECT_EQ(mover.moves[0], IntegerVector(20, 10)); // scene units are twice design units
    EXPECT_FALSE(Eval<bool>("mouse:IsButtonPressed()"));
    // The press is given to the input system, not to the mouse, so the mouse can only know of it
    // through the attachment made above.
    input.OnInputEvent(InputEvent(InputEventType::MouseDown, 0, MouseButton::Left, Vector(), 0));
    EXPECT_TRUE(Eval<bool>("mouse:IsLeftButtonPressed() and mouse:IsButtonPressed()"));
    EXPECT_FALSE(Eval<bool>("mouse:IsMiddleButtonPressed() or mouse:IsRightButtonPressed()"));
    RunLua("mouse = nil; move = nil");
}
