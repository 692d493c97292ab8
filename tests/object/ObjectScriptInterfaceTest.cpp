/*
 * These tests drive the object API from Lua and check the outcome from C++. A typical case builds
 * objects or writes models in C++, makes the objects Lua globals, runs a chunk, and then reads the
 * chunk's results back with Eval or inspects the same objects directly. Errors and memory reports
 * are judged by how the captured log grew, so a case notes the log's size before it calls the
 * script.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/resources/Model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

class ObjectScriptInterfaceTest : public ObjectLoadingFixture
{
protected:
    // Fetching the Lua state here makes sure the script manager is there before a test body writes
    // globals or runs a chunk.
    ObjectScriptInterfaceTest() { ObjectLua(); }
    // As a member of the derived fixture this is destroyed before the base fixture's members, so
    // Lua lets go of the test objects while the game they belong to still exists.
    ScopedLuaGlobals globals;
};

TEST_F(ObjectScriptInterfaceTest, DelayedCallsTakeTheFirstFreeNameRunOnceAndAreNeverSaved)
{
    WriteModel("Timed", "<Model TYPE=\"Kavo::Object\"/>");
    ObjectPtr object = Kavo::CreateObject("Timed");
    ASSERT_NE(nullptr, object);
    object->AttachTo(game.GetRootObject());
    // Names 0 and 2 are taken, leaving a gap at 1. Numbering by count would give 2 and numbering
    // after the highest would give 3, so finding DelayedAction1 proves that the first free name is
    // used.
    object->AddComponent<NoteComponent>("DelayedAction0");
    object->AddComponent<NoteComponent>("DelayedAction2");
    globals.Set("timed", object);
    globals.Run(R"(
        calls = 0
        local action = timed:AddAction(0.25, function() calls = calls + 1 end)
        scheduled = action ~= nil
    )", {"calls", "scheduled"});
    EXPECT_TRUE(Eval<bool>("scheduled"));
    EXPECT_TRUE(object->HasComponent("DelayedAction1"));

    // The push writes the object's present state into its model, whose text is then searched while
    // the action is still pending.
    object->PushData(false, false);
    const std::string components = Kavo::WriteModelText(object->GetModel().GetData());
    EXPECT_EQ(std::string::npos, components.find("DelayedAction1")) << components;
    // The hand-made DelayedAction2 is the control: it must appear, which shows that components
    // were written and that the name alone does not keep one out.
    EXPECT_NE(std::string::npos, components.find("DelayedAction2")) << components;

    // Six steps of 0.125 make 0.75 seconds, three times the 0.25 delay, so an action that repeated
    // would be counted more than once. Both numbers are exact in binary, so rounding cannot shift
    // the frame it fires in.
    for (int frame = 0; frame < 6; ++frame)
        Kavo::RunUpdatePipe(object, 0.125f);
    EXPECT_EQ(1, Eval<int>("calls"));
    EXPECT_FALSE(object->HasComponent("DelayedAction1"));
}

TEST_F(ObjectScriptInterfaceTest, CreateObjectOfABadModelGivesNilAndAnErrorRow)
{
    // The first model has no TYPE and the second names a type that cannot be created. Bad/Missing
    // in the table below is deliberately never written, which covers a name without a model.
    WriteModel("Bad/NoType", "<Model Name=\"typeless\"/>");
    WriteModel("Bad/Unknown", "<Model TYPE=\"Kavo::Nothing\"/>");
    WriteModel("Good", "<Model TYPE=\"Kavo::Object\"/>");
    struct Case
    {
        const char* call;
        bool created;
    };
    const Case cases[] = {
        {"CreateObject('Bad/NoType')", false},      {"CreateObject('Bad/Unknown')", false},
        {"CreateObject('Bad/Missing')", false},     {"CreateObject('Bad/Unknown', true)", false},
        {"CreateObject('Good')", true},             {"CreateObject()", true},
    };
    for (const Case& c : cases)
    {
        // The log keeps growing through the loop, so each case is measured by its difference: one
        // new row for a failure, none for a success. CreateObject() without a name counts as a
        // success.
        const std::size_t errorsBefore = log.ErrorCount();
        // The comparison with nil is made in Lua, so the result is a plain boolean whether or not
        // an object came back.
        EXPECT_EQ(c.created, Eval<bool>(std::string(c.call) + " ~= nil")) << c.call;
        EXPECT_EQ(c.created ? 0u : 1u, log.ErrorCount() - errorsBefore) << c.call;
    }
}

TEST_F(ObjectScriptInterfaceTest, ScriptsInspectObjectsComponentsAndSizes)
{
    // The parent gets no shape of its own, so any size measured with children comes from the
    // child.
    ObjectPtr parent = MakeObject("parent", game.GetRootObject());
    ObjectPtr child = MakeObject("child", parent);
    child->AddComponent<Kavo::Components::Transform>("Transform")->SetPosition(Kavo::Vector(10, 0));
    Kavo::DataStorage box;
    box.Set("SizeX", 4.0f);
    box.Set("SizeY", 6.0f);
    Kavo::Components::IComponent* shape = child->AddComponent(new Kavo::Components::Rectangle(*child, box), "Box");
    TickProbe* ticks = child->AddComponent<TickProbe>("Ticks");
    globals.Set("parent", parent);
    globals.Set("child", child);
    // Each listed component is recorded as its list's name and its memory use, which C++ can
    // compare with the pointers it kept. The assignment to OnDetach is expected to raise an error,
    // and pcall catches it so that the chunk still finishes.
    globals.Run(R"(
        local names = {}
        for component in child:GetUpdateComponents() do names[#names + 1] = "update " .. component:GetUsedmemory() end
        for component in child:GetSpatialComponents() do names[#names + 1] = "spatial " .. component:GetUsedmemory() end
        for component in child:GetAudioComponents() do names[#names + 1] = "audio" end
        listed = names
        transformX = child:GetTransform():GetPosition().x
        size = GetSize(child)
        withChildren = GetSizeWithChildren(parent)
        same = IsSame(child:GetParent(), parent) and not IsSame(child, parent)
        noOrder = child:GetRenderOrder() == nil and child:GetRenderClipping() == nil
        child:SetIgnoreOnPush(child:GetComponent("Ticks"), true)
        parent:SetIgnoreOnPush(child, true)
        detachReadOnly = not pcall(function() child.OnDetach = nil end)
    )", {"listed", "transformX", "size", "withChildren", "same", "noOrder", "detachReadOnly"});
    // Exactly two entries are expected, so this also proves that the audio list is empty and that
    // the Transform is in none of the three lists.
    EXPECT_EQ((std::vector<std::string>{"update " + std::to_string(ticks->GetUsedmemory()),
                                        "spatial " + std::to_string(shape->GetUsedmemory())}),
              LuaStrings("listed"));
    EXPECT_EQ(10, Eval<float>("transformX"));
    EXPECT_EQ(4, Eval<float>("size.x"));
    EXPECT_EQ(6, Eval<float>("size.y"));
    EXPECT_EQ(14, Eval<float>("withChildren.x")); // its child's 4 wide box, 10 to the right
    EXPECT_TRUE(Eval<bool>("same"));
    EXPECT_TRUE(Eval<bool>("noOrder"));
    EXPECT_TRUE(Eval<bool>("detachReadOnly"));
    // The flags were set from Lua and are read here in C++, once for a component and once for a
    // child object.
    EXPECT_TRUE(child->IsIgnoredOnPush(child->GetComponent("Ticks")));
    EXPECT_TRUE(parent->IsIgnoredOnPush(child.get()));
}

TEST_F(ObjectScriptInterfaceTest, ScriptsLogMemoryUse)
{
    ObjectPtr single = MakeObject("single");
    single->AddComponent<TickProbe>("Ticks");
    globals.Set("single", single);
    // Earlier rows may already be in the log, so the report is cut out as what was added after
    // this count.
    const std::size_t rowsBefore = log.Rows().size();
    globals.Run("LogMemoryUsage(single)", {});
    const std::vector<LogCapture::Row> all = log.Rows();
    const std::vector<LogCapture::Row> rows(all.begin() + std::ptrdiff_t(rowsBefore), all.end());
    ASSERT_EQ(3u, rows.size());
    const int own = single->GetUsedMemory();
    // The object has no children, so its own use and its total are the same number and its share
    // is 100%.
    EXPECT_EQ("| 100% " + std::to_string(own) + "b (" + std::to_string(own) + "b) [single]", rows[0].message);
    EXPECT_EQ("Memory usage by component type:", rows[1].message);
    // The figure before the type name is left open; the text only has to show that the probe's
    // type got a row.
    EXPECT_NE(std::string::npos, rows[2].message.find("b Test::TickProbe"));
}

} // namespace
