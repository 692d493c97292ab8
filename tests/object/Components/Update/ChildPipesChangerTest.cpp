#include "tests/object/ObjectTestSupport.h"

#include "Kavo/object/Components/Update/ChildPipesChanger.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::DataStorage;
using Kavo::ObjectPtr;
using Kavo::Components::ChildPipesChanger;

namespace
{

DataStorage Key(float time, const char* pipe, bool value)
{
    DataStorage record;
    record.Set("Time", time);
    record.Set("Pipe", pipe);
    record.Set("Value", value);
    return record;
}

// A timeline of one second: the update pipe off after 0.25 until 0.75 (the last key's value holds
// from its own time on), the render pipe off after 0.5.
DataStorage ChangerData(const std::string& childName)
{
    DataStorage changer;
    changer.SetDataArray("Keys", {Key(0, "Update", true), Key(0.25f, "Update", false), Key(0.75f, "Update", true),
                                  Key(0, "Render", true), Key(0.5f, "Render", false), Key(1, "Render", true)});
    DataStorage data;
    data.Set("Changer", changer);
    data.Set("ChildRelativeName", childName);
    return data;
}

class ChildPipesChangerTest : public ::testing::Test
{
protected:
    TestGame game;
    ObjectPtr owner = MakeObject("Owner", game.GetRootObject());
    ObjectPtr middle = MakeObject("Middle", owner);
    ObjectPtr target = MakeObject("Target", middle);
};

TEST_F(ChildPipesChangerTest, SwitchesTheUpdateAndRenderPipesOfItsChildAlongTheTimeline)
{
    DataStorage data = ChangerData("Middle->Target");
    data.Set("SpeedMultiplier", 2.0f);
    owner->AddComponent<ChildPipesChanger>("Blink", data);
    auto* probe = target->AddComponent<TickProbe>("Probe");

    // The component's time runs twice as fast: each frame of 0.0625 s moves the timeline 0.125.
    // The owner's components run before its children, so the child misses the frame its update
    // pipe goes off in and is updated in the frame it comes back on.
    const bool update[] = {true, true, false, false, false, true, true, true, true, true, false};
    const bool render[] = {true, true, true, true, false, false, false, true, true, true, true};
    const int ticks[] = {1, 2, 2, 2, 2, 3, 4, 5, 6, 7, 7};
    for (int frame = 0; frame < 11; ++frame)
    {
        Kavo::RunUpdatePipe(game.GetRootObject(), 0.0625f);
        EXPECT_EQ(update[frame], target->pipes.update.Get()) << "frame " << frame;
        EXPECT_EQ(render[frame], target->pipes.render.Get()) << "frame " << frame;
        EXPECT_EQ(ticks[frame], probe->ticks) << "frame " << frame;
    }
    EXPECT_TRUE(middle->pipes.update.Get() && middle->pipes.render.Get()) << "only the named child changes";
    EXPECT_TRUE(owner->pipes.render.Get());
}

TEST_F(ChildPipesChangerTest, AMissingOrDestroyedChildLeavesTheChangerIdle)
{
    auto* missing = owner->AddComponent<ChildPipesChanger>("Missing", ChangerData("Middle->Nobody"));
    auto* driving = owner->AddComponent<ChildPipesChanger>("Driving", ChangerData("Middle"));
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.375f);
    EXPECT_EQ(-1.0f, missing->GetChanger().GetTime());
    EXPECT_FALSE(middle->pipes.update.Get());

    middle->Detach();
    middle.reset();
    target.reset();
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.375f);
    EXPECT_EQ(0.375f, driving->GetChanger().GetTime()) << "the changer stops with its child";
}

TEST_F(ChildPipesChangerTest, SavesItsTimelineAndChildName)
{
    const DataStorage data = ChangerData("Middle->Target");
    auto* changer = owner->AddComponent<ChildPipesChanger>("Blink", data);
    DataStorage saved;
    changer->Save(saved);
    EXPECT_EQ("Kavo::Components::ChildPipesChanger", saved.Get("Type"));
    EXPECT_EQ("Middle->Target", saved.Get("ChildRelativeName"));
    EXPECT_EQ(data.GetData("Changer"), saved.GetData("Changer"));
}

} // namespace
