/*
 * Checks when an Update component runs and with what elapsed time as its period, speed or switch
 * changes, and what Save writes. Frames raises the probe's frame number and then steps the game;
 * OnUpdate logs that number with the elapsed time, and the tests compare the log with the expected
 * runs. The steps are sums of powers of two, so the float sums stay exact and runs can be compared
 * with ==. Frame numbers go on counting across the Frames calls of a test.
 */
#include "ObjectTestSupport.h"

#include "Kavo/resources/DataStorage.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Components::Update;

namespace
{

// Records the elapsed time of every OnUpdate, with the frame it came in.
class RateProbe : public Update
{
public:
    using Update::Update;
    std::string GetType() const override { return "Test::RateProbe"; }
    void OnUpdate(float elapsed) override
    {
        // Logged before onRun, so a callback that changes the period cannot affect this entry. A
        // run set off by a setter between frames carries the number of the last frame.
        runs.push_back({frame, elapsed});
        if (onRun)
            onRun(*this);
    }

    struct Run
    {
        int frame;
        float elapsed;
        bool operator==(const Run& other) const { return frame == other.frame && elapsed == other.elapsed; }
    };
    int frame = 0;
    std::vector<Run> runs;
    std::function<void(RateProbe&)> onRun;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RateProbe.
void PrintTo(const RateProbe::Run& run, std::ostream* out)
{
    *out << "{frame " << run.frame << ", " << run.elapsed << "}";
}

class UpdateComponentTest : public ::testing::Test
{
protected:
    RateProbe* Add(const Kavo::DataStorage& data = Kavo::DataStorage())
    {
        return static_cast<RateProbe*>(object->AddComponent(new RateProbe(*object, data), "Rate"));
    }

    // Frames of the update pipe with the step, numbered from 1.
    void Frames(RateProbe& probe, int count, float step)
    {
        for (int i = 0; i < count; ++i)
        {
            ++probe.frame;
            game.Update(step);
        }
    }

    TestGame game;
    ObjectPtr object = MakeObject("Owner", game.GetRootObject());
};

using Runs = std::vector<RateProbe::Run>;

TEST_F(UpdateComponentTest, WithoutAPeriodItRunsEveryFrameWithTheStepTimesItsSpeed)
{
    RateProbe* probe = Add();
    probe->SetSpeedMultiplier(2);
    Frames(*probe, 3, 0.125f);
    EXPECT_EQ((Runs{{1, 0.25f}, {2, 0.25f}, {3, 0.25f}}), probe->runs);
    EXPECT_EQ(Update::EveryFrame, probe->GetFPS());
    // The total ignores the speed: 3 * 0.125 = 0.375, while the runs add up to 0.75.
    EXPECT_EQ(0.375f, probe->GetTotalUpdateTime());
    Kavo::DataStorage saved;
    probe->Save(saved);
    EXPECT_FALSE(saved.Has("FPS"));
    EXPECT_FALSE(saved.Has("UpdatePeriod"));
    EXPECT_EQ(2.0f, saved.GetFloat("SpeedMultiplier"));
}

TEST_F(UpdateComponentTest, APeriodRunsOnTheFrameItRunsOutWithTheTimeSinceTheLastRun)
{
    Kavo::DataStorage data;
    data.Set("FPS", 4.0f);
    RateProbe* probe = Add(data);
    EXPECT_EQ(0.25f, probe->GetUpdatePeriod());
    // 0.125-second frames: the period runs out exactly on every second frame.
    Frames(*probe, 4, 0.125f);
    EXPECT_EQ((Runs{{2, 0.25f}, {4, 0.25f}}), probe->runs);

    // 0.1875-second frames: the excess is not carried over.
    probe->runs.clear();
    // Frame 5 leaves 0.0625 s and frame 6 overshoots by 0.125 s. The next wait is the full 0.25 s
    // again, so the run comes on frame 8; with the excess carried over it would come on frame 7.
    Frames(*probe, 4, 0.1875f);
    EXPECT_EQ((Runs{{6, 0.375f}, {8, 0.375f}}), probe->runs);

    // A step longer than the period still gives one run.
    probe->runs.clear();
    Frames(*probe, 1, 1.0f);
    EXPECT_EQ((Runs{{9, 1.0f}}), probe->runs);
}

TEST_F(UpdateComponentTest, AComponentThatIsOffFreezesItsCountdownAndTotal)
{
    Kavo::DataStorage data;
    data.Set("UpdatePeriod", 0.5f);
    data.Set("SpeedMultiplier", 0.5f);
    RateProbe* probe = Add(data);
    Frames(*probe, 2, 0.125f);
    probe->enabled.Set(false);
    Frames(*probe, 8, 0.125f);
    EXPECT_EQ(0.25f, probe->GetTotalUpdateTime());
    probe->SetUpdatePeriod(0.125f); // shorter than the wait, but the component is off
    EXPECT_TRUE(probe->runs.empty());
    probe->enabled.Set(true);
    Frames(*probe, 1, 0.125f);
    // Frames 3 to 10 passed while it was off. The run gets one frame at half speed, 0.125 * 0.5 =
    // 0.0625; the 0.25 s from before the switch show only in the total, 3 * 0.125.
    EXPECT_EQ((Runs{{11, 0.0625f}}), probe->runs);
    EXPECT_EQ(0.375f, probe->GetTotalUpdateTime());
}

TEST_F(UpdateComponentTest, ChangingThePeriodMovesOrRunsThePendingUpdate)
{
    RateProbe* probe = Add();
    probe->SetUpdatePeriod(1);
    Frames(*probe, 2, 0.125f); // 0.25 s passed, 0.75 s to wait
    probe->SetUpdatePeriod(0.25f);
    // At once, with the time that passed since the last run.
    EXPECT_EQ((Runs{{2, 0.25f}}), probe->runs);
    Frames(*probe, 2, 0.125f);
    EXPECT_EQ((Runs{{2, 0.25f}, {4, 0.25f}}), probe->runs);

    probe->runs.clear();
    Frames(*probe, 1, 0.125f); // 0.125 s left
    probe->SetUpdatePeriod(1); // now 0.875 s
    Frames(*probe, 6, 0.125f);
    EXPECT_TRUE(probe->runs.empty());
    Frames(*probe, 1, 0.125f);
    EXPECT_EQ((Runs{{12, 1.0f}}), probe->runs);

    probe->SetFPS(0); // an endless period
    Frames(*probe, 16, 0.125f);
    EXPECT_EQ(1u, probe->runs.size());
    EXPECT_EQ(0.0f, probe->GetFPS());
    // EveryFrame is a period of 0, while a rate of 0 never runs: frames 13 to 28 add nothing, and
    // frame 29 is the first to run again.
    probe->SetFPS(Update::EveryFrame);
    Frames(*probe, 1, 0.125f);
    EXPECT_EQ(0.0f, probe->GetUpdatePeriod());
    EXPECT_EQ(29, probe->runs.back().frame);
}

TEST_F(UpdateComponentTest, APeriodShortenedInsideItsOwnUpdateDoesNotRunItAgain)
{
    RateProbe* probe = Add();
    probe->SetUpdatePeriod(1);
    probe->onRun = [](RateProbe& self) { self.SetUpdatePeriod(0.25f); };
    Frames(*probe, 8, 0.125f);
    // 1 s has passed when the callback asks for 0.25 s, which outside an update would run at once.
    // Here the new period counts from this run, so the next one is on frame 10.
    EXPECT_EQ((Runs{{8, 1.0f}}), probe->runs);
    Frames(*probe, 2, 0.125f);
    EXPECT_EQ((Runs{{8, 1.0f}, {10, 0.25f}}), probe->runs);
}

TEST_F(UpdateComponentTest, RatesThatAreWholeAreSavedAsFPSAndOthersAsPeriods)
{
    struct Case
    {
        float fps;
        const char* key;
    };
    // A whole rate alone does not earn the FPS key: 30 and 60 are expected as periods.
    for (Case c : {Case{2.5f, "UpdatePeriod"}, Case{10, "FPS"}, Case{24, "FPS"}, Case{25, "FPS"},
                   Case{30, "UpdatePeriod"}, Case{60, "UpdatePeriod"}})
    {
        Kavo::DataStorage data;
        data.Set("FPS", c.fps);
        RateProbe probe(*object, data);
        Kavo::DataStorage saved;
        // Both keys are filled beforehand, so the test fails if Save leaves the unused one in
        // place.
        saved.Set("FPS", 99.0f);
        saved.Set("UpdatePeriod", 9.0f);
        probe.Save(saved);
        EXPECT_TRUE(saved.Has(c.key)) << c.fps;
        EXPECT_EQ(1u, saved.Has("FPS") + saved.Has("UpdatePeriod")) << "the other key goes: " << c.fps;
        RateProbe reloaded(*object, saved);
        EXPECT_NEAR(probe.GetUpdatePeriod(), reloaded.GetUpdatePeriod(), 1e-6f) << c.fps;
    }
}

} // namespace
