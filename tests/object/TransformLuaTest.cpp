/*
 * Drives the Lua bindings of the object components and checks the outcome from C++. SetUp puts a
 * parent at x = 100 and below it a child with four components, which Lua reaches as the global
 * child. The tests run a script on that global, then compare the state seen in C++ with what Lua
 * reads back. Calls that must fail run inside pcall, which leaves its outcome in result and
 * message.
 */
#include "ObjectTestSupport.h"

#include "Kavo/object/Components/Polygon.h"
#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Transform.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Vector;

namespace
{

class TransformLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent->AddComponent<Kavo::Components::Transform>("Transform")->SetPosition({100, 0});
        child->AddComponent<Kavo::Components::Transform>("Transform");
        child->AddComponent<Kavo::Components::Update>("Update");
        child->AddComponent<Kavo::Components::Rectangle>("Rectangle");
        child->AddComponent<Kavo::Components::Polygon>("Polygon");
        luabind::globals(ObjectLua())["child"] = child;
    }
    void TearDown() override
    {
        // These globals keep the child and its parts within reach of Lua, so they are cleared and
        // collected before the fixture's members are destroyed.
        RunObjectLua("child = nil t = nil v = nil points = nil entered = nil result = nil message = nil");
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    // Declared before the objects because they need its root; members are destroyed in reverse, so
    // it also goes last.
    TestGame game;
    ObjectPtr parent = MakeObject("Parent", game.GetRootObject());
    ObjectPtr child = MakeObject("Child", parent);
};

TEST_F(TransformLuaTest, ScriptsMoveTurnScaleAndFadeWithValuesOrNumbers)
{
    // The scale goes from (2, 2) by (1, 0) to (3, 2) and the angle from 0.5 to 0.75. The global
    // position (110, 4) less the parent's (100, 0) replaces the position (1, 2) with (10, 4).
    RunObjectLua(R"lua(
        t = child:GetComponent("Transform")
        t:SetPosition(Vector(1, 2))
        t:SetScale(2)
        t:SetScaleBy(Scale(1, 0))
        t:SetAngle(Angle(0.5))
        t:SetAngleBy(0.25)
        t:SetAlpha(0.5)
        t:SetGlobalPosition(Vector(110, 4))
        v = Vector(104, 0)
        t:ToLocal(v)
    )lua");
    auto* transform = child->GetTransform();
    EXPECT_EQ(Vector(10, 4), transform->GetPosition());
    EXPECT_EQ(Kavo::Scale(3, 2), transform->GetScale());
    EXPECT_EQ(0.75f, float(transform->GetAngle()));
    EXPECT_EQ(0.5f, float(transform->GetAlpha()));
    EXPECT_EQ(110.0f, Eval<float>("t:GetGlobalPosition().x"));
    Vector local(104, 0);
    transform->ToLocal(local);
    EXPECT_EQ(local, Eval<Vector>("v")) << "ToLocal changes the script's vector";
    EXPECT_EQ(100.0f, Eval<float>("t:GetParentTransform():GetGlobalPosition().x"));
}

TEST_F(TransformLuaTest, TheParentTransformIsReadOnlyAndNilAtTheTop)
{
    RunObjectLua(R"lua(
        t = child:GetComponent("Transform")
        result, message = pcall(function() t:GetParentTransform():SetPosition(Vector(0, 0)) end)
    )lua");
    EXPECT_FALSE(Eval<bool>("result"));
    EXPECT_NE(std::string::npos, Eval<std::string>("tostring(message)").find("No matching overload"));
    EXPECT_EQ(Vector(100, 0), parent->GetTransform()->GetPosition());
    // The root object has no Transform here, so the chain ends above the parent.
    EXPECT_TRUE(Eval<bool>("t:GetParentTransform():GetParentTransform() == nil"));
}

TEST_F(TransformLuaTest, UpdateRatesSpatialCallbacksAndShapesFromScripts)
{
    RunObjectLua(R"lua(
        local update = child:GetComponent("Update")
        update:SetFPS(4)
        update:SetSpeedMultiplier(0.5)
        local rectangle = child:GetComponent("Rectangle")
        rectangle:Set(Rect(0, 0, 4, 2))
        rectangle.OnMouseEnter:Set(function(position) entered = position.x end)
        points = child:GetComponent("Polygon"):Get()
        points:AddPoint(Vector(0, 0))
        points:AddPoint(Vector(4, 0))
        points:AddPoint(Vector(0, 4))
    )lua");
    auto* update = static_cast<Kavo::Components::Update*>(child->GetComponent("Update"));
    // 4 updates a second give a period of 1 / 4 = 0.25; the speed multiplier does not enter into
    // it.
    EXPECT_EQ(0.25f, update->GetUpdatePeriod());
    EXPECT_EQ(0.25f, Eval<float>("child:GetComponent('Update'):GetUpdatePeriod()"));
    EXPECT_EQ(0.5f, update->GetSpeedMultiplier());
    auto* rectangle = static_cast<Kavo::Components::Rectangle*>(child->GetComponent("Rectangle"));
    EXPECT_EQ(Kavo::Rect(0, 0, 4, 2), rectangle->Get());
    EXPECT_EQ(Vector(4, 2), Eval<Vector>("child:GetComponent('Rectangle'):GetSize()"));
    rectangle->DispatchMouseEnter({7, 0});
    EXPECT_EQ(7.0f, Eval<float>("entered"));
    auto* polygon = static_cast<Kavo::Components::Polygon*>(child->GetComponent("Polygon"));
    EXPECT_EQ(3u, polygon->Get().GetPoints().size());
    // The child sits at (100, 0), so the triangle's corners are (100, 0), (104, 0) and (100, 4),
    // and (101, 1) lies inside.
    EXPECT_TRUE(polygon->TestPoint({101, 1}));

    // The polygon a script kept goes with its component.
    child->RemoveComponent("Polygon");
    RunObjectLua("result, message = pcall(function() points:AddPoint(Vector(1, 1)) end)");
    EXPECT_FALSE(Eval<bool>("result"));
    // The Lua value outlives the component, and using it must raise an error that pcall can catch.
    EXPECT_NE(std::string::npos, Eval<std::string>("tostring(message)").find("not attached"));
}

} // namespace
