/*
 * Loads a model with a ChildControl, an Input and a Script component and checks which events its
 * Lua controller hears. The Lua functions append rows to the global table heard, and the test
 * reads that table back after loading and again after attaching a child and delivering a key
 * event. The order of these steps is what is tested, so the rows are compared as whole lists.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/application/InputEvent.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/Input.h"

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

// Models whose components are the input, script and child-control classes, loaded by the factory.
class ModelComponentsTest : public ObjectLoadingFixture
{
protected:
    // The script manager is a singleton that outlives the fixture, so the destructor takes the
    // fixture's storage away from it again.
    ModelComponentsTest() { Kavo::ScriptManager::GetInstance()->SetStorage(&storage); }
    ~ModelComponentsTest() override { Kavo::ScriptManager::GetInstance()->SetStorage(nullptr); }

    ScopedLuaGlobals lua;
};

TEST_F(ModelComponentsTest, ALoadedControllerDoesNotHearItsModelChildrenButHearsLaterOnes)
{
    // Panel is a callable table: each call returns a new controller whose functions are found
    // through __index. OnChildAttach answers true, while OnInputEvent returns nothing, which the
    // log check at the end of the test relies on.
    folder.WriteFile("Listening/Panel.lua",
                     "heard = {}\n"
                     "Panel = setmetatable({}, { __call = function() return setmetatable({}, { __index = {\n"
                     "  Init = function(self, o) table.insert(heard, 'Init ' .. o:GetName()) end,\n"
                     "  OnChildAttach = function(self, child) table.insert(heard, 'attach ' .. child:GetName())\n"
                     "    return true end,\n"
                     "  OnInputEvent = function(self, event) table.insert(heard, 'input') end } }) end })");
    // The Script record gives neither path nor class, so both come from the model's path:
    // "Listening/Panel" leads to "Listening/Panel.lua" and the class "Panel".
    WriteModel("Listening/Panel", "<Model TYPE=\"Kavo::Object\">"
                                  "<Data NAME=\"Components\">"
                                  "<Data NAME=\"ChildControl\" Type=\"Kavo::Components::ChildControl\"/>"
                                  "<Data NAME=\"Input\" Type=\"Kavo::Components::Input\" Enabled=\"false\"/>"
                                  "<Data NAME=\"Script\" Type=\"Kavo::Components::Script\"/>"
                                  "</Data>"
                                  "<Array NAME=\"Children\"><Value>*/Item</Value></Array>"
                                  "</Model>");
    WriteModel("Listening/Panel/Item", "<Model TYPE=\"Kavo::Object\"/>");
    lua.Run("", {"heard", "Panel"});

    ObjectPtr panel = Kavo::CreateObject("Listening/Panel");
    ASSERT_NE(nullptr, panel);
    ASSERT_NE(nullptr, panel->GetChildControl());
    ASSERT_NE(nullptr, panel->GetScript());
    EXPECT_EQ("Listening/Panel.lua", panel->GetScript()->GetPath());
    EXPECT_EQ("Panel", panel->GetScript()->GetClassName());
    EXPECT_EQ(std::vector<std::string>{"Init Panel"}, LuaStrings("heard"))
        << "the model's child was attached before the ChildControl existed";

    // Attached when the ChildControl is already in place, so this child is reported, unlike Item.
    MakeObject("Later", panel);
    // An Input always starts enabled, whatever its record says.
    panel->AttachTo(game.GetRootObject());
    game.GetRootObject()->AddComponent<Kavo::Components::Input>("Input");
    game.DeliverInputEvent(Kavo::InputEvent(Kavo::InputEventType::KeyDown, Kavo::KeyCode::A, 0));
    EXPECT_EQ((std::vector<std::string>{"Init Panel", "attach Later", "input"}), LuaStrings("heard"));
    EXPECT_TRUE(log.Contains("OnInputEvent")) << "the handler without an answer is reported";
    panel->Detach();
}

} // namespace
