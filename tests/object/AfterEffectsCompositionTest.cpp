/*
 * Exercises a timed composition: an object whose animation record runs a clock and drives the
 * times, visibility and components of its layers. LoadComposition writes the models and loads
 * them, and the tests then move the clock either frame by frame with RunUpdatePipe or directly
 * with SetTime, Reset and RewindToEnd. Each layer object carries its own record, and the
 * composition's record lists them, so detaching a layer or replacing its record has to shorten
 * that list. TickProbe components show which objects an update reached and with what step.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/object/AfterEffectsComposition.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/ChildAnimation.h"
#include "Kavo/object/Components/Update/KeyChanger.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/resources/Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Record = Kavo::Object::AfterEffectsCompositionUglyStructureWorkaround;

namespace
{

// A composition of 2 s with three layers: "A" (0 to 1), "B" (0.5 to 2, following "A") and "A->C"
// (0 to 0.5, looping), nested below "A".
const char* const CompositionModel = R"(<Model TYPE="Kavo::Object" AfterEffectsCompositionDurationWorkaround="2" %EXTRA%>
    <Array NAME="Children"><Value>*/A</Value><Value>*/B</Value></Array>
    <Array NAME="AfterEffectsCompositionLayersWorkaround">
        <Data ChildRelativeName="A" InPoint="0" OutPoint="1"/>
        <Data ChildRelativeName="B" InPoint="0.5" OutPoint="2" ParentName="A"/>
        <Data ChildRelativeName="A-&gt;C" InPoint="0" OutPoint="0.5" Loop="true"/>
    </Array>
</Model>)";

// GoogleTest builds a fresh fixture for each test, so the probe list starts empty and only holds
// what the running test added.
class AfterEffectsCompositionTest : public ObjectLoadingFixture
{
protected:
    // extra is pasted in as further attributes of the root element, such as a start time or a
    // cyclic switch; left empty, the composition is cyclic. The result is null when the object
    // can't be created, so callers assert on it before use.
    ObjectPtr LoadComposition(const std::string& extra = "")
    {
        std::string text = CompositionModel;
        // 7 is the length of the placeholder. It has to go even when extra is empty, since the
        // bare marker would make the element malformed XML.
        text.replace(text.find("%EXTRA%"), 7, extra);
        WriteModel("Comp", text);
        WriteModel("Comp/A", "<Model TYPE=\"Kavo::Object\"><Array NAME=\"Children\"><Value>*/C</Value></Array></Model>");
        WriteModel("Comp/A/C", "<Model TYPE=\"Kavo::Object\"/>");
        WriteModel("Comp/B", "<Model TYPE=\"Kavo::Object\"/>");
        ObjectPtr comp = Kavo::CreateObject("Comp");
        if (comp)
            comp->AttachTo(game.GetRootObject());
        return comp;
    }

    // A probe on each object, recording the step its update received (-1: not updated).
    void AddProbes(const std::vector<ObjectPtr>& objects)
    {
        // The objects own their probes and the fixture keeps plain pointers, so the objects must
        // outlive the last TakeSteps. Results come back in the order the objects were passed here.
        for (const ObjectPtr& object : objects)
            probes.push_back(object->AddComponent<TickProbe>("Probe"));
    }
    // Reading also clears the tick counts, so each call covers only the updates since the previous
    // one. An object updated several times in between shows its last step, not the sum.
    std::vector<float> TakeSteps()
    {
        std::vector<float> steps;
        for (TickProbe* probe : probes)
        {
            // The tick count decides, not the step, because a step of 0 is a real update: B
            // receives exactly that in the frame it starts.
            steps.push_back(probe->ticks ? probe->lastStep : -1);
            probe->ticks = 0;
        }
        return steps;
    }

    std::vector<TickProbe*> probes;
};

// The out point of 2 comes from the duration attribute, and cyclic is what a composition gets when
// the model says nothing. Layers keep the order of the model, so the nested one is at index 2.
TEST_F(AfterEffectsCompositionTest, LoadingFindsNestedLayersAndHidesLateOnes)
{
    ObjectPtr comp = LoadComposition();
    ASSERT_NE(nullptr, comp);
    Record* record = comp->GetAnimation();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(2, record->GetOutPoint());
    EXPECT_TRUE(record->GetCyclic());
    ObjectPtr nested = comp->GetChild("A->C");
    ASSERT_NE(nullptr, nested);
    ASSERT_EQ(3u, record->GetLayers().size());
    EXPECT_EQ(nested->GetAnimation(), record->GetLayers()[2]);
    EXPECT_TRUE(nested->GetAnimation()->GetLoop());
    EXPECT_EQ("A", comp->GetChild("B")->GetLayerParentName());
    EXPECT_EQ(comp, nested->GetAnimation()->GetParentComposition());
    EXPECT_FALSE(comp->GetChild("B")->pipes.render.Get()) << "a layer that starts later is hidden";
    EXPECT_TRUE(comp->GetChild("A")->pipes.render.Get());
}

// Plays nine frames of 0.25 s and compares times, steps and visibility after each. The values are
// all multiples of 0.25, which floats hold exactly, so plain equality works.
TEST_F(AfterEffectsCompositionTest, LayersFollowTheCompositionsClock)
{
    ObjectPtr comp = LoadComposition();
    ASSERT_NE(nullptr, comp);
    ObjectPtr a = comp->GetChild("A"), b = comp->GetChild("B"), c = comp->GetChild("A->C");
    AddProbes({comp, a, b, c});
    // The order must match both the AddProbes call and the columns of the table below.
    const std::vector<ObjectPtr> objects = {comp, a, b, c};

    struct Frame
    {
        std::vector<float> times;   // comp, A, B, C after the frame
        std::vector<float> steps;   // the update steps they received, -1 for none
        std::vector<bool> visible;  // render switches
    };
    // Reaching an out point is not yet passing it: A is still visible at 1, and C shows 0.5 before
    // the next step takes it to 0.75 - 0.5 = 0.25. B becomes visible at its in point of 0.5 with a
    // step of 0 and gets full steps from then on.
    const Frame frames[] = {
        {{0.25f, 0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, -1, 0.25f}, {true, true, false, true}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0, 0.25f}, {true, true, true, true}},
        {{0.75f, 0.75f, 0.75f, 0.25f}, {0.25f, 0.25f, 0.25f, 0.25f}, {true, true, true, true}},
        {{1, 1, 1, 0.5f}, {0.25f, 0.25f, 0.25f, 0.25f}, {true, true, true, true}},
        // A passes its end: it waits, hidden, and its children are not updated.
        {{1.25f, 1.25f, 1.25f, 0.5f}, {0.25f, -1, 0.25f, -1}, {true, false, true, true}},
        {{1.5f, 1.5f, 1.5f, 0.25f}, {0.25f, -1, 0.25f, 0.25f}, {true, false, true, true}},
        {{1.75f, 1.75f, 1.75f, 0.5f}, {0.25f, -1, 0.25f, 0.25f}, {true, false, true, true}},
        {{2, 2, 2, 0.25f}, {0.25f, -1, 0.25f, 0.25f}, {true, false, true, true}},
        // The composition wraps; its non-looping layers restart, the looping one runs on.
        {{0.25f, 0.25f, 0.25f, 0.5f}, {0.25f, 0.25f, -1, 0.25f}, {true, true, false, true}},
    };
    int number = 0;
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE("frame " + std::to_string(++number));
        Kavo::RunUpdatePipe(comp, 0.25f);
        std::vector<float> times;
        std::vector<bool> visible;
        for (const ObjectPtr& object : objects)
        {
            times.push_back(object->GetAnimation()->GetTime());
            visible.push_back(object->pipes.render.Get());
        }
        EXPECT_EQ(frame.times, times);
        // Has to run once in each frame, or the ticks of one frame would show up in the next.
        EXPECT_EQ(frame.steps, TakeSteps());
        EXPECT_EQ(frame.visible, visible);
    }
}

// 1.875 + 0.25 = 2.125 passes the out point of 2 and leaves 0.125. The composition's own update
// receives that remainder as its step, not the 0.25 of the frame.
TEST_F(AfterEffectsCompositionTest, TopLevelCyclicCompositionWrapsWithTheRemainder)
{
    ObjectPtr comp = LoadComposition("AfterEffectsCompositionTime=\"1.875\"");
    ASSERT_NE(nullptr, comp);
    AddProbes({comp});
    Kavo::RunUpdatePipe(comp, 0.25f);
    EXPECT_EQ(0.125f, comp->GetAnimation()->GetTime());
    EXPECT_EQ(std::vector<float>{0.125f}, TakeSteps());
    EXPECT_EQ(0.125f, comp->GetChild("A")->GetAnimation()->GetTime()) << "reset, then stepped";
}

TEST_F(AfterEffectsCompositionTest, NonCyclicCompositionFinishesOnce)
{
    ObjectPtr comp = LoadComposition("AfterEffectsCompositionCyclicWorkaround=\"false\"");
    ASSERT_NE(nullptr, comp);
    int finished = 0;
    comp->GetAnimation()->onFinish = [&finished] { ++finished; };
    AddProbes({comp, comp->GetChild("A"), comp->GetChild("B")});
    // Updates start at the root here because finishing switches off the composition's own update
    // pipe, and the later frames must show that its parent then leaves it alone.
    const ObjectPtr root = game.GetRootObject();
    // Eight steps of 0.25 bring the clock to 2, the out point itself. TakeSteps then throws their
    // records away, so the next check covers the ninth frame alone.
    for (int frame = 0; frame < 8; ++frame)
        Kavo::RunUpdatePipe(root, 0.25f);
    TakeSteps();
    Kavo::RunUpdatePipe(root, 0.25f);
    EXPECT_EQ((std::vector<float>{-1, -1, -1}), TakeSteps()) << "nothing below is updated in the last frame";
    EXPECT_EQ(1, finished);
    EXPECT_FALSE(comp->pipes.update.Get());
    EXPECT_EQ(2, comp->GetAnimation()->GetTime());
    EXPECT_EQ(2, comp->GetChild("B")->GetAnimation()->GetTime()) << "a layer as long as the composition is rewound";
    EXPECT_TRUE(comp->pipes.render.Get()) << "it shows its end";
    // One more frame must neither run the composition nor call onFinish a second time.
    Kavo::RunUpdatePipe(root, 0.25f);
    EXPECT_EQ(1, finished);
}

// Jumps the clock without any update. Inside a layer's range its changer and animations are set to
// the matching state and enabled; past the range they hold their end state and are disabled.
TEST_F(AfterEffectsCompositionTest, SetTimeDrivesTheChangerAndTheLayers)
{
    ObjectPtr comp = LoadComposition();
    ASSERT_NE(nullptr, comp);
    ObjectPtr a = comp->GetChild("A");
    a->AddComponent<Kavo::Components::Transform>("Transform");
    auto* changer = a->AddComponent<Kavo::Components::KeyChanger>("AEChanger");
    // Two keys, x = 0 at time 0 and x = 100 at time 1, so time 0.5 has to give x = 50 and 1.5
    // stays at the last key.
    changer->SetKey(Vector(0, 0), 0);
    changer->SetKey(Vector(100, 0), 1);
    // A probe under the name of a sprite animation; only its enabled switch is read below.
    auto* animation = a->AddComponent<TickProbe>("Kavo::Components::SpriteAnimation");

    comp->GetAnimation()->SetTime(0.5f);
    EXPECT_EQ(Vector(50, 0), a->GetTransform()->GetPosition());
    EXPECT_TRUE(changer->enabled.Get());
    EXPECT_TRUE(animation->enabled.Get());
    EXPECT_EQ(0.5f, comp->GetChild("B")->GetAnimation()->GetTime());

    comp->GetAnimation()->SetTime(1.5f);
    EXPECT_EQ(Vector(100, 0), a->GetTransform()->GetPosition());
    EXPECT_FALSE(changer->enabled.Get());
    EXPECT_FALSE(animation->enabled.Get());
    EXPECT_FALSE(a->pipes.render.Get());
    EXPECT_EQ(1.5f, comp->GetChild("B")->GetAnimation()->GetTime());
    // The looping layer wraps the clock by its out point for itself and the layers after it.
    EXPECT_EQ(0, comp->GetChild("A->C")->GetAnimation()->GetTime());

    // The child animation of "B" (0.5 to 2) over five frames, at progress one half.
    ObjectPtr b = comp->GetChild("B");
    for (int frame = 0; frame < 5; ++frame)
        MakeObject("frame" + std::to_string(frame), b);
    auto* frames = b->AddComponent<Kavo::Components::ChildAnimation>("Kavo::Components::ChildAnimation");
    comp->GetAnimation()->SetTime(1.25f);
    // (1.25 - 0.5) / 1.5 = 0.5, the middle of the indices 0 to 4. At 2.5 the layer is over and the
    // last index, 4, stays.
    EXPECT_EQ(2, frames->GetIndex());
    EXPECT_TRUE(frames->enabled.Get());
    comp->GetAnimation()->SetTime(2.5f);
    EXPECT_EQ(4, frames->GetIndex());
    EXPECT_FALSE(frames->enabled.Get());

    comp->GetAnimation()->Reset(false);
    EXPECT_EQ(0, frames->GetIndex());
    EXPECT_EQ(0, a->GetAnimation()->GetTime());
    EXPECT_TRUE(changer->enabled.Get());
    comp->GetAnimation()->RewindToEnd();
    // The end is the layer's own out point of 1, not the composition's 2.
    EXPECT_EQ(1, a->GetAnimation()->GetTime());
    EXPECT_FALSE(changer->enabled.Get());
}

// L loops with a length of 0, and a remainder by zero is NaN. M comes after L in the list on
// purpose: a looping layer wraps the clock for the layers behind it, so a bad value would reach M
// as well.
TEST_F(AfterEffectsCompositionTest, LoopingLayerWithoutLengthGivesNoNan)
{
    WriteModel("Zero", R"(<Model TYPE="Kavo::Object" AfterEffectsCompositionDurationWorkaround="2">
        <Array NAME="Children"><Value>*/L</Value><Value>*/M</Value></Array>
        <Array NAME="AfterEffectsCompositionLayersWorkaround">
            <Data ChildRelativeName="L" InPoint="0" OutPoint="0" Loop="true"/>
            <Data ChildRelativeName="M" InPoint="0" OutPoint="2"/>
        </Array></Model>)");
    WriteModel("Zero/L", "<Model TYPE=\"Kavo::Object\"/>");
    WriteModel("Zero/M", "<Model TYPE=\"Kavo::Object\"/>");
    ObjectPtr comp = Kavo::CreateObject("Zero");
    ASSERT_NE(nullptr, comp);
    comp->GetAnimation()->SetTime(1.5f);
    EXPECT_FALSE(std::isnan(comp->GetChild("L")->GetAnimation()->GetTime()));
    EXPECT_EQ(1.5f, comp->GetChild("M")->GetAnimation()->GetTime());
    EXPECT_TRUE(comp->GetChild("M")->pipes.render.Get());
}

TEST_F(AfterEffectsCompositionTest, NestedLayersAreSavedUnderTheirPathAndFoundOnReload)
{
    ObjectPtr comp = LoadComposition();
    ASSERT_NE(nullptr, comp);
    // Only the nested layer's time is changed, so the saved time can be traced to it.
    comp->GetChild("A->C")->GetAnimation()->SetTime(0.25f);
    comp->PushData(true, false);
    comp->Save(true);
    const std::string saved = ReadModelFile("Comp");
    EXPECT_NE(std::string::npos, saved.find("ChildRelativeName=\"A->C\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("Time=\"0.25\"")) << saved;

    // Without this CreateObject could use the model still registered in memory, and the saved file
    // would not be put to the test.
    models.UnregisterModel("Comp");
    ObjectPtr reloaded = Kavo::CreateObject("Comp");
    ASSERT_NE(nullptr, reloaded);
    ASSERT_EQ(3u, reloaded->GetAnimation()->GetLayers().size());
    Record* nested = reloaded->GetChild("A->C")->GetAnimation();
    ASSERT_NE(nullptr, nested);
    EXPECT_EQ(0.5f, nested->GetOutPoint());
    EXPECT_EQ(0.25f, nested->GetTime());
    EXPECT_TRUE(nested->GetLoop());
    EXPECT_EQ("A", reloaded->GetChild("B")->GetLayerParentName());
}

// Takes the three layers away in three different ways and checks that the list shrinks from 3 to
// 2, 1 and 0.
TEST_F(AfterEffectsCompositionTest, LayerRecordsNeverDangle)
{
    ObjectPtr comp = LoadComposition();
    ASSERT_NE(nullptr, comp);
    Record* record = comp->GetAnimation();

    // A nested layer detached from its own parent and destroyed.
    ObjectPtr nested = comp->GetChild("A->C");
    nested->Detach();
    nested.reset();
    EXPECT_EQ(2u, record->GetLayers().size());

    // A layer whose record is replaced (a layer reloaded as a composition of its own).
    ObjectPtr b = comp->GetChild("B");
    // SetAnimation takes ownership of the new record and the old one goes, so the composition has
    // to forget B although B is still its child.
    b->SetAnimation(std::unique_ptr<Record>(new Record(*b)));
    EXPECT_EQ(1u, record->GetLayers().size());

    // A direct layer detached and kept elsewhere.
    ObjectPtr a = comp->GetChild("A");
    a->AttachTo(game.GetRootObject());
    EXPECT_TRUE(record->GetLayers().empty());

    record->SetTime(1.5f);
    record->Reset(false);
    record->RewindToEnd();
    // Ten steps make 2.5 s, more than one full pass, so the wrap at the end is run with an empty
    // list too.
    for (int frame = 0; frame < 10; ++frame)
        Kavo::RunUpdatePipe(comp, 0.25f);
    EXPECT_EQ(0, a->GetAnimation()->GetTime()) << "a layer taken away is no longer driven";
}

// It is the composition that is detached, while the callback sits on a layer that stays below it.
TEST_F(AfterEffectsCompositionTest, DetachingClearsFinishCallbacks)
{
    ObjectPtr comp = LoadComposition();
    ASSERT_NE(nullptr, comp);
    comp->GetChild("A")->GetAnimation()->onFinish = [] {};
    comp->Detach();
    EXPECT_TRUE(comp->GetChild("A")->GetAnimation()->onFinish.empty());
}

// Lua sees the same record as C++. An object created without a model has none, which a script sees
// as nil.
TEST_F(AfterEffectsCompositionTest, ScriptsReadAndDriveTheRecord)
{
    ObjectPtr comp = LoadComposition("AfterEffectsCompositionCyclicWorkaround=\"false\"");
    ASSERT_NE(nullptr, comp);
    ScopedLuaGlobals globals;
    globals.Set("comp", comp);
    globals.Run(R"(
        local record = comp:GetAnimation()
        finished = 0
        record.OnFinish:Set(function() finished = finished + 1 end)
        layerRange = { comp:GetChild("B"):GetAnimation().in_point, comp:GetChild("B"):GetAnimation().out_point }
        active = record:IsActive()
        plain = CreateObject():GetAnimation() == nil
        record:RewindToEnd()
    )", {"finished", "layerRange", "active", "plain"});
    EXPECT_EQ(0.5f, Eval<float>("layerRange[1]"));
    EXPECT_EQ(2, Eval<float>("layerRange[2]"));
    EXPECT_TRUE(Eval<bool>("active"));
    EXPECT_TRUE(Eval<bool>("plain"));
    EXPECT_EQ(2, comp->GetAnimation()->GetTime());
    comp->GetAnimation()->SetTime(1.875f);
    Kavo::RunUpdatePipe(comp, 0.25f);
    // The total is 1 although the script called RewindToEnd before: only the step from 1.875 past
    // 2 counts as finishing.
    EXPECT_EQ(1, Eval<int>("finished"));

    globals.Run(R"(
        kept = comp:GetAnimation()
    )", {"kept"});
    // The script still holds kept when its record goes. The call through it must raise a Lua
    // error, which pcall turns into false.
    comp->SetAnimation(nullptr);
    EXPECT_FALSE(Eval<bool>("pcall(function() return kept:IsActive() end)"));
}

} // namespace
