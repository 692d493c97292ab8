/*
 * Checks the timeline that switches an object's render, update and input pipes at set times. The
 * first tests work on the key lists alone: looking up a value, keeping the order, saving and
 * loading. The fixture tests then hang a changer on an object below the root, call RunUpdatePipe
 * with fixed steps and read the switches afterwards. Steps and key times are binary fractions such
 * as 0.125, so the sums are exact and floats can be compared with plain equality. The last test
 * takes a changer from a model's record and writes it back.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/object/FramePipes.h"
#include "Kavo/object/PipesChanger.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::PipesChanger;

namespace
{

// A value of one list at a time: -1 = nothing set, else 0 or 1.
int Step(const PipesChanger::KeyList& keys, float at)
{
    // ValueAt returns a pointer, null for a list without keys, so a missing value stays apart from
    // a stored false.
    const bool* value = PipesChanger::ValueAt(keys, at);
    return value ? int(*value) : -1;
}

TEST(PipesChangerKeys, AKeyHoldsFromJustAfterItsTimeUpToTheNextKey)
{
    // blink starts at 0 and late at 0.25, so only late can be asked for a time before its first
    // key.
    const PipesChanger::KeyList blink = {{0, true}, {0.5f, false}, {1, true}};
    const PipesChanger::KeyList late = {{0.25f, false}, {1, true}};
    struct Case
    {
        const PipesChanger::KeyList* keys;
        float at;
        int expected;
    };
    // The last key differs from those between: at 1 blink already gives the last key's true, not
    // the false of the key at 0.5, while at 0.5 it still gives the first key's true.
    const Case cases[] = {
        {&blink, 0, 1},       // at the first key's own time: the first key's value
        {&blink, 0.25f, 1},   {&blink, 0.5f, 1}, // held up to and including the next key's time
        {&blink, 0.625f, 0},  {&blink, 1, 1},    {&blink, 2, 1},
        {&late, 0.125f, 0},   // before the first key: the first key's value
        {&late, 0.25f, 0},    {&late, 0.5f, 0},  {&late, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Step(*c.keys, c.at)) << "at " << c.at;
    EXPECT_EQ(-1, Step({}, 0.5f));
}

TEST(PipesChangerKeys, KeysStaySortedAndAnEqualTimeReplacesTheValue)
{
    PipesChanger changer;
    // The keys arrive out of order, 1 before 0.25, and 0.5 is set twice, so the second value,
    // false, must win.
    changer.SetRenderPipeKey(true, 1);
    changer.SetRenderPipeKey(false, 0.25f);
    changer.SetRenderPipeKey(true, 0.5f);
    changer.SetRenderPipeKey(false, 0.5f);
    changer.SetInputPipeKey(true, 2);
    // Neither of these two may enter a list: an infinite time would make the cycle endless, and a
    // NaN cannot be sorted.
    changer.SetUpdatePipeKey(true, std::numeric_limits<float>::quiet_NaN());
    changer.SetUpdatePipeKey(true, std::numeric_limits<float>::infinity());
    // The duration is the latest key over all lists: 2 from the input pipe, although the render
    // list ends at 1.
    EXPECT_EQ(2.0f, changer.GetDuration());

    Kavo::DataStorage saved;
    changer.Save(saved);
    const Kavo::DataStorage::DataList& keys = saved.GetDataArray("Keys");
    ASSERT_EQ(4u, keys.size()) << "a key that has no finite time is left out";
    // Records are written list by list, render before input, and sorted by time within a list.
    // Four render calls leave three keys, and the input key is the fourth record.
    const float times[] = {0.25f, 0.5f, 1, 2};
    const char* pipes[] = {"Render", "Render", "Render", "Input"};
    const bool values[] = {false, false, true, true};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(times[i], keys[i].GetFloat("Time"));
        EXPECT_EQ(pipes[i], keys[i].Get("Pipe"));
        EXPECT_EQ(values[i], keys[i].GetBool("Value"));
    }

    PipesChanger reloaded(saved);
    Kavo::DataStorage again;
    reloaded.Save(again);
    EXPECT_EQ(saved, again);

    PipesChanger empty;
    // "again" still holds the keys saved before, so saving an empty changer has to erase the
    // entry, not just leave it unwritten.
    empty.Save(again);
    EXPECT_FALSE(again.Has("Keys"));
}

TEST(PipesChangerKeys, ARecordWithAnotherPipeIsIgnored)
{
    Kavo::DataStorage data;
    Kavo::DataStorage::DataList records(2);
    // The record to be ignored has the later time: had it landed in any list, the duration would
    // be 0.5 and not 0.25.
    records[0].Set("Time", 0.5f);
    records[0].Set("Pipe", "Audio");
    records[0].Set("Value", true);
    records[1].Set("Time", 0.25f);
    records[1].Set("Pipe", "Update");
    records[1].Set("Value", false);
    data.SetDataArray("Keys", records);
    PipesChanger changer(data);
    EXPECT_EQ(0.25f, changer.GetDuration());
}

class PipesChangerTest : public ::testing::Test
{
protected:
    ObjectPtr Root() { return game.GetRootObject(); }

    // Owns the scene whose root the updates start from; each test gets a new one.
    TestGame game;
};

// The timeline repeats: the render pipe is on up to 0.5, off after it up to 1, on again.
TEST_F(PipesChangerTest, TheTimelineRepeatsAndSetsThePipesOfItsObject)
{
    ObjectPtr blinking = MakeObject("Blinking", Root());
    blinking->pipes.changer.reset(new PipesChanger);
    PipesChanger& changer = *blinking->pipes.changer;
    changer.SetRenderPipeKey(true, 0);
    changer.SetRenderPipeKey(false, 0.5f);
    changer.SetRenderPipeKey(true, 1);
    changer.SetInputPipeKey(false, 0.25f);
    // Off before the first frame, so the true expected there has to come from the changer.
    blinking->pipes.render.Set(false);

    const bool render[] = {true, true, false, true, true, true, false, true};
    // The input key at 0.25 is the only one of its list: set once, then nothing sets the pipe.
    const bool input[] = {false, false, false, false, false, false, false, false};
    for (int frame = 0; frame < 8; ++frame)
    {
        Kavo::RunUpdatePipe(Root(), 0.25f);
        EXPECT_EQ(render[frame], blinking->pipes.render.Get()) << "frame " << frame;
        EXPECT_EQ(input[frame], blinking->pipes.input.Get()) << "frame " << frame;
    }
    // The time itself is not wrapped: eight steps of 0.25 give 2, and only the place in the cycle
    // of length 1 starts again.
    EXPECT_EQ(2.0f, changer.GetTime());
}

TEST_F(PipesChangerTest, TheLastKeyOfTheLongestListEndsTheCycleWithoutBeingSet)
{
    ObjectPtr object = MakeObject("Object", Root());
    object->pipes.changer.reset(new PipesChanger);
    object->pipes.changer->SetRenderPipeKey(true, 0);
    object->pipes.changer->SetRenderPipeKey(false, 1);
    // Twelve steps cover three cycles, and the times 1, 2 and 3 fall exactly on the last key.
    // There the place in the cycle is 0 again, so the first key's true is set.
    for (int frame = 0; frame < 12; ++frame)
    {
        Kavo::RunUpdatePipe(Root(), 0.25f);
        EXPECT_TRUE(object->pipes.render.Get()) << "frame " << frame;
    }
}

// The changer of a paused child still runs: here it pauses its own object and nothing wakes it
// (the key at 1 ends the cycle and is never set).
TEST_F(PipesChangerTest, AChangerKeepsRunningWhileItsObjectIsPaused)
{
    ObjectPtr sleeper = MakeObject("Sleeper", Root());
    auto* probe = sleeper->AddComponent<TickProbe>("Probe");
    sleeper->pipes.changer.reset(new PipesChanger);
    sleeper->pipes.changer->SetUpdatePipeKey(false, 0.25f);
    sleeper->pipes.changer->SetUpdatePipeKey(true, 1);

    // The first frame ends at 0.125, before the first key, which already gives that key's false.
    // The probe has had its tick by then, so it stays at 1 while the changer counts 16 steps of
    // 0.125.
    for (int frame = 0; frame < 16; ++frame)
        Kavo::RunUpdatePipe(Root(), 0.125f);
    EXPECT_FALSE(sleeper->pipes.update.Get());
    EXPECT_EQ(2.0f, sleeper->pipes.changer->GetTime()) << "the changer ran on every frame";
    EXPECT_EQ(1, probe->ticks) << "updated in the first frame, which its changer ends paused";
}

TEST_F(PipesChangerTest, AChangerWakesItsPausedObjectForTheNextFrame)
{
    ObjectPtr sleeper = MakeObject("Sleeper", Root());
    auto* probe = sleeper->AddComponent<TickProbe>("Probe");
    sleeper->pipes.update.Set(false);
    sleeper->pipes.changer.reset(new PipesChanger);
    sleeper->pipes.changer->SetUpdatePipeKey(false, 0);
    sleeper->pipes.changer->SetUpdatePipeKey(true, 0.25f);
    sleeper->pipes.changer->SetUpdatePipeKey(false, 1);

    // At 1 the cycle starts again on the first key's value.
    const bool awake[] = {false, false, true, true, true, true, true, false, false};
    // Ticks lag one frame behind the switch, since a frame's update goes by the value from before
    // the changer sets it. Frame 2 ends at 0.375 and wakes the object, and frame 3 brings the
    // first tick. Frame 7 ends at 1 and pauses it, but still ticks once.
    const int ticks[] = {0, 0, 0, 1, 2, 3, 4, 5, 5};
    for (int frame = 0; frame < 9; ++frame)
    {
        Kavo::RunUpdatePipe(Root(), 0.125f);
        EXPECT_EQ(awake[frame], sleeper->pipes.update.Get()) << "frame " << frame;
        EXPECT_EQ(ticks[frame], probe->ticks) << "frame " << frame;
    }
}

TEST_F(PipesChangerTest, ALockedSwitchKeepsItsForcedValue)
{
    ObjectPtr object = MakeObject("Object", Root());
    // Kept in a local to the end of the test: under the lock Get answers the forced true, while
    // what the changer sets goes to the default value.
    Kavo::Switch::LockHolder lock = object->pipes.render.Lock(true);
    object->pipes.changer.reset(new PipesChanger);
    object->pipes.changer->SetRenderPipeKey(false, 0);
    object->pipes.changer->SetRenderPipeKey(false, 1);
    Kavo::RunUpdatePipe(Root(), 0.5f);
    EXPECT_TRUE(object->pipes.render.Get());
    EXPECT_FALSE(object->pipes.render.GetDefaultValue());
}

TEST_F(PipesChangerTest, WithoutKeysAChangerOnlyCountsItsTime)
{
    ObjectPtr object = MakeObject("Object", Root());
    object->pipes.changer.reset(new PipesChanger);
    // -1 is the time of a changer that has not run yet. The first step counts from 0, not from -1:
    // 0.5 and then 0.25 give 0.75.
    EXPECT_EQ(-1.0f, object->pipes.changer->GetTime());
    Kavo::RunUpdatePipe(Root(), 0.5f);
    Kavo::RunUpdatePipe(Root(), 0.25f);
    EXPECT_EQ(0.75f, object->pipes.changer->GetTime());
    EXPECT_TRUE(object->pipes.update.Get() && object->pipes.render.Get() && object->pipes.input.Get());
}

class PipesChangerLoadingTest : public ObjectLoadingFixture
{
};

TEST_F(PipesChangerLoadingTest, TheChangerOfThePipesRecordLoadsRunsAndIsWrittenBack)
{
    WriteModel("Blink", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Pipes\"><Data NAME=\"Changer\">"
                        "<Array NAME=\"Keys\">"
                        "<Data Time=\"0\" Pipe=\"Render\" Value=\"true\"/>"
                        "<Data Time=\"0.5\" Pipe=\"Render\" Value=\"false\"/>"
                        "<Data Time=\"1\" Pipe=\"Render\" Value=\"true\"/>"
                        "</Array></Data></Data></Model>");
    ObjectPtr object = Kavo::CreateObject("Blink");
    ASSERT_NE(nullptr, object);
    ASSERT_NE(nullptr, object->pipes.changer);
    EXPECT_EQ(1.0f, object->pipes.changer->GetDuration());
    object->AttachTo(game.GetRootObject());
    // 0.75 lies between the keys at 0.5 and 1, so render is off. The next step leads to 1.25,
    // which is 0.25 in the second cycle, so it is on again.
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.75f);
    EXPECT_FALSE(object->pipes.render.Get());
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.5f);
    EXPECT_TRUE(object->pipes.render.Get());
    // Added after loading, so the record written below must hold four keys, not the three that
    // were read.
    object->pipes.changer->SetInputPipeKey(true, 0.25f);

    object->PushData();
    Kavo::Model& model = models.GetModel("Blink");
    ASSERT_TRUE(model.GetData().Has("Pipes")) << "the changer keeps the record although all pipes are on";
    const Kavo::DataStorage& pipes = model.GetData().GetData("Pipes");
    // Render is on at this moment, so it gets no entry of its own.
    EXPECT_FALSE(pipes.Has("Render"));
    EXPECT_EQ(4u, pipes.GetData("Changer").GetDataArray("Keys").size());
    EXPECT_EQ(1.25f, object->pipes.changer->GetTime()) << "pushing does not restart the timeline";
}

} // namespace
