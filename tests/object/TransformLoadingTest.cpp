/*
 * Loads objects from XML models and checks what a Transform then tells a script and its children.
 * The constructor defines NewMover, which a model names as its script class and whose handlers
 * append lines to the Lua table heard; Heard joins them for comparison. A model is written first,
 * then loaded with CreateObject and loaded again with PullData(true).
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Transform.h"

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::Components::Transform;

namespace
{

class TransformLoadingTest : public ObjectLoadingFixture
{
protected:
    TransformLoadingTest()
    {
        // Each position line carries the previous x, whether self.o was set, and the x the
        // Transform gives now, so a report sent too early would show up as false.
        RunObjectLua(R"lua(
            heard = {}
            function NewMover()
                local m = {}
                function m:OnPositionChange(previous)
                    local transform = self.o and self.o:GetComponent("Transform")
                    table.insert(heard, "position " .. previous.x .. " " .. tostring(self.o ~= nil) .. " " ..
                                 tostring(transform ~= nil and transform:GetPosition().x))
                end
                function m:OnScaleChange(previous) table.insert(heard, "scale " .. previous.x) end
                return m
            end
        )lua");
    }
    ~TransformLoadingTest() override
    {
        // The globals go first, since the collector can only free what nothing refers to.
        RunObjectLua("heard = nil NewMover = nil");
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    std::string Heard() { return Eval<std::string>("table.concat(heard, ' | ')"); }
};

TEST_F(TransformLoadingTest, ALoadedTransformIsReportedToTheScriptOnceTheObjectIsComplete)
{
    // The Transform stands before the Script, so its reports have to wait for a component that is
    // loaded later.
    WriteModel("Movers/Mover", R"(<Model TYPE="Kavo::Object"><Data NAME="Components">)"
                               R"(<Data NAME="Transform" Type="Kavo::Components::Transform" X="4" Scale="2"/>)"
                               R"(<Data NAME="Script" Type="Test::Script" Class="NewMover"/>)"
                               R"(<Data NAME="Rectangle" Type="Kavo::Components::Rectangle" SizeX="4" SizeY="2"/>)"
                               R"(</Data></Model>)");
    ObjectPtr object = Kavo::CreateObject("Movers/Mover");
    ASSERT_NE(nullptr, object);
    EXPECT_EQ("position 0 true 4 | scale 1", Heard());
    EXPECT_EQ(Vector(4, 0), object->GetTransform()->GetGlobalPosition());
    auto* rectangle = static_cast<Kavo::Components::Rectangle*>(object->GetComponent("Rectangle"));
    ASSERT_NE(nullptr, rectangle);
    EXPECT_TRUE(rectangle->TestPoint({7.5f, 1.5f}));

    // A reload of the live object reports again, after the load.
    RunObjectLua("heard = {}");
    object->PullData(true);
    // Again 0 and 1, not 4 and 2: the previous values are the defaults, not those from before the
    // reload.
    EXPECT_EQ("position 0 true 4 | scale 1", Heard());
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(TransformLoadingTest, ReloadingAParentLeavesItsChildrenNoCachedParentToFollow)
{
    WriteModel("Movers/Parent", R"(<Model TYPE="Kavo::Object"><Data NAME="Components">)"
                                R"(<Data NAME="Transform" Type="Kavo::Components::Transform"/>)"
                                R"(</Data></Model>)");
    ObjectPtr parent = Kavo::CreateObject("Movers/Parent");
    ASSERT_NE(nullptr, parent);
    ObjectPtr child = MakeObject("Child", parent);
    Transform* transform = child->AddComponent<Transform>("Transform");
    transform->SetPosition({1, 1});
    parent->GetTransform()->SetPosition({100, 0});
    // Reading here makes the child cache 100 + 1 = 101, which would still be returned below if the
    // reload dropped nothing.
    EXPECT_EQ(Vector(101, 1), transform->GetGlobalPosition());

    parent->PullData(true); // a new Transform whose keys are all defaults: no setter runs
    EXPECT_EQ(parent->GetTransform(), transform->GetParentTransform());
    EXPECT_EQ(Vector(1, 1), transform->GetGlobalPosition());
    EXPECT_EQ(0u, log.ErrorCount());
}

} // namespace
