/*
 * Runs Lua scripts against a trigger and a text box and checks the outcome from both sides: values
 * the script stored are read back with Eval, and the C++ object is asked directly. Each test
 * writes a model, places the control and publishes it as the Lua global "button" before its script
 * runs. Callbacks set by the script are then fired from C++ or by simulated input.
 */
#include "GuiTestSupport.h"
#include "tests/application/LuaTestSupport.h"

#include "Kavo/gui/TextBox.h"

using namespace KavoTest;
using Kavo::Vector;
using Kavo::GUI::Trigger;

namespace
{

class ControlLuaTest : public GuiFixture
{
protected:
    ~ControlLuaTest() override
    {
        // The global still refers to the control a test stored in it; clearing it and collecting
        // at once lets go of that reference before the scene is cleared.
        RunLua("button = nil collectgarbage()");
        ClearScene();
    }
};

} // namespace

TEST_F(ControlLuaTest, ScriptsSetCallbacksPressTriggersAndReadStates)
{
    WriteModel("Button", "<Model TYPE=\"Kavo::GUI::Trigger\">" + StatesRecord("States", {"Hover"})
                             + StatesRecord("PressedStates", {"Hover"}) + "</Model>");
    boost::shared_ptr<Trigger> button = Place<Trigger>("Button", Vector(200, 200));
    ASSERT_NE(nullptr, button);
    LuaErrors errors;
    luabind::globals(Lua())["button"] = button;
    RunLua("changes = 0\n"
           "button.OnPressedStateChange:Set(function() changes = changes + 1 end)\n"
           "button.OnMouseUp:Set(function(b, p) released = b end)\n"
           "button:SetPressed(true)\n"
           "pressed = button:IsPressed()\n"
           "button:SetPressed(true)\n"
           "noState = button:GetBasicStates():GetCurrentState() == nil\n"
           "hover = button:GetPressedStates().hover ~= nil\n"
           "button.enabled:Set(false)\n"
           "text = button:GetText()\n");
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    // SetPressed(true) runs twice but counts once: the second call finds the trigger already
    // pressed and reports no change.
    EXPECT_EQ(1, Eval<int>("changes"));
    EXPECT_TRUE(Eval<bool>("pressed"));
    EXPECT_TRUE(Eval<bool>("noState")) << "no default look: no current state, and no crash";
    EXPECT_TRUE(Eval<bool>("hover"));
    EXPECT_EQ("", Eval<std::string>("text"));
    EXPECT_FALSE(button->enabled.Get());
    // The call below needs a callback to be there, so an empty one ends the test here.
    ASSERT_TRUE(static_cast<bool>(button->OnMouseUp));
    button->OnMouseUp(Kavo::MouseButton::Right, Vector());
    EXPECT_EQ(int(Kavo::MouseButton::Right), Eval<int>("released"));
}

TEST_F(ControlLuaTest, AScriptHearsTheCharactersTypedIntoABox)
{
    WriteModel("Box", "<Model TYPE=\"Kavo::GUI::TextBox\" Text=\"Caption\">" + StatesRecord("States", {"Default"})
                          + StatesRecord("PressedStates", {"Default"}) + "</Model>");
    boost::shared_ptr<Kavo::GUI::TextBox> box = Place<Kavo::GUI::TextBox>("Box", Vector(200, 200));
    ASSERT_NE(nullptr, box);
    LuaErrors errors;
    luabind::globals(Lua())["button"] = box;
    RunLua("heard = {}\n"
           "button.OnCharacter:Set(function(c) heard[#heard + 1] = c end)\n"
           "set = not button.OnCharacter:IsEmpty()\n");
    // The box is clicked before typing so that the characters go to it.
    MoveMouse(Vector(200, 200));
    Click();
    Type(L'a');
    Type(L'\u0416');
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    EXPECT_TRUE(Eval<bool>("set"));
    // One call for each character, although U+0416 takes two bytes in UTF-8.
    EXPECT_EQ(2, Eval<int>("#heard"));
    EXPECT_EQ(int('a'), Eval<int>("heard[1]"));
    EXPECT_EQ(0x416, Eval<int>("heard[2]")) << "the code point";
    EXPECT_EQ(L"a\u0416", box->GetWideText()) << "the box edits before the callback";
    // A nil from Lua empties the C++ callback instead of leaving one that would call nil.
    RunLua("button.OnCharacter:Set(nil)");
    EXPECT_FALSE(static_cast<bool>(box->OnCharacter));
}
