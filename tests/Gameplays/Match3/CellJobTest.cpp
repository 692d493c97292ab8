/*
 * Runs a cell's job queue in steps of 0.125 s and checks when jobs start, finish and leave it.
 * Jobs go in through AddJob or MoveChip; the front one is enabled, and the next gets its turn when
 * that one ends or is removed. Handlers on the cell record start, arrival and finish, and some of
 * them change the queue from inside a running update. Time advances through Step, so expected
 * positions and endings are counted in whole steps.
 */
#include "Match3TestSupport.h"

#include "Kavo/Gameplays/Match3/CellSlideItem.h"
#include "Kavo/object/Components/Update/KeyChanger.h"

#include <stdexcept>

using namespace Kavo::Match3;

namespace KavoTest
{

using CellJobTest = Match3Fixture;

namespace
{
// The job is not queued yet. AddJob takes it over and hands back a raw pointer, which the tests
// use as a handle to the queued job.
std::unique_ptr<CellJob> Wait(Cell& cell, float duration)
{
    return CreateCellDoNothing(cell, duration);
}
} // namespace

TEST_F(CellJobTest, WaitEndsOnItsLastStepAndZeroNeverEnds)
{
    auto cell = MakeCell(Record("Chips/Red"));
    int finished = 0;
    cell->OnJobsFinishHandlers.push_back([&](bool) { ++finished; });
    cell->AddJob(Wait(*cell, 0.5f), "Wait");
    // 0.5 s is four steps of 0.125 s: still busy after three, done on the fourth, with no extra
    // step to empty the queue.
    for (int step = 1; step <= 3; ++step)
        Step();
    EXPECT_TRUE(cell->IsBusy());
    Step();
    EXPECT_FALSE(cell->IsBusy());
    EXPECT_EQ(1, finished);

    // A zero duration outlasts 20 steps (2.5 s), yet it does not count as a job without lifetime,
    // and neither does -1. The call without a duration does.
    cell->AddJob(Wait(*cell, 0), "Wait");
    for (int step = 0; step < 20; ++step)
        Step();
    EXPECT_TRUE(cell->IsBusy());
    EXPECT_FALSE(HasDoNothingJobWithoutLifetime(*cell));
    cell->ClearJobs();
    cell->AddJob(Wait(*cell, -1), "Wait");
    EXPECT_FALSE(HasDoNothingJobWithoutLifetime(*cell));
    cell->AddJob(CreateCellDoNothing(*cell), "Lock");
    EXPECT_TRUE(HasDoNothingJobWithoutLifetime(*cell));
}

TEST_F(CellJobTest, QueueRunsOneJobAtATimeAndReportsStartAndEndOnce)
{
    auto cell = MakeCell(Record("Chips/Red"));
    int started = 0;
    std::vector<bool> finishedWith;
    cell->OnJobsStartHandlers.push_back([&] { ++started; });
    cell->OnJobsFinishHandlers.push_back([&](bool user) { finishedWith.push_back(user); });
    CellJob* first = cell->AddJob(Wait(*cell, 0.125f), "Wait");
    CellJob* second = cell->AddJob(Wait(*cell, 0.125f), "Wait");
    // 10 units at 640 a second need less than one step (80 units), so the three jobs fit into the
    // four steps allowed below.
    CellSlideItem* third = cell->MoveChip(Kavo::Vector(0, 10), 640, false, true);
    // AddJob numbers a repeated name, so that two jobs added as "Wait" stay apart as components.
    EXPECT_EQ("Wait0", first->IComponent::GetName());
    EXPECT_EQ("Wait1", second->IComponent::GetName());
    EXPECT_EQ(1, started);
    EXPECT_TRUE(first->enabled.Get());
    EXPECT_FALSE(second->enabled.Get());
    EXPECT_FALSE(third->enabled.Get());
    for (int step = 0; step < 4 && cell->IsBusy(); ++step)
        Step();
    EXPECT_FALSE(cell->IsBusy());
    // The start was reported inside the first AddJob. The later jobs joined a busy queue, so
    // nothing is reported between jobs, and the single finish carries the true given to MoveChip.
    EXPECT_EQ(1, started);
    EXPECT_EQ(std::vector<bool>{true}, finishedWith);
    EXPECT_FALSE(cell->HasComponent("Wait0"));
}

TEST_F(CellJobTest, SlideMovesAtConstantSpeedAndLandsExactly)
{
    auto cell = MakeCell(Record("Chips/Red"));
    std::vector<float> arrivedAtY;
    // Takes the position at the moment of the call, which shows that the chip is already in place
    // when the handler runs.
    cell->OnChipMoveFinishHandlers.push_back([&](bool) { arrivedAtY.push_back(ChipPosition(*cell).y); });
    cell->MoveChip(Kavo::Vector(0, 120), 400, false, false);
    // 400 * 0.125 is 50 a step. The third step would reach 150 and is cut to the 120 asked for.
    const float expected[] = {50, 100, 120};
    for (float y : expected)
    {
        EXPECT_TRUE(arrivedAtY.empty());
        Step();
        EXPECT_FLOAT_EQ(y, ChipPosition(*cell).y);
    }
    EXPECT_EQ(std::vector<float>{120}, arrivedAtY);
    EXPECT_TRUE(cell->GetChip()->CanBounce());
    EXPECT_EQ(Kavo::Vector(0, 120), cell->GetLastChipDPos());
}

TEST_F(CellJobTest, BackSlideGoesOutAndComesBack)
{
    auto cell = MakeCell(Record("Chips/Red"));
    bool arrived = false;
    cell->OnChipMoveFinishHandlers.push_back([&](bool) { arrived = true; });
    cell->MoveChip(Kavo::Vector(30, 0), 240, true, false);
    // 240 * 0.125 is 30, so the way out takes one step and the way back another. The arrival is
    // reported after the second.
    const float expected[] = {30, 0};
    for (float x : expected)
    {
        EXPECT_FALSE(arrived);
        Step();
        EXPECT_FLOAT_EQ(x, ChipPosition(*cell).x);
    }
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(cell->GetChip()->CanBounce());
    // The last displacement is that of the way back, not the zero sum of the whole trip.
    EXPECT_EQ(Kavo::Vector(-30, 0), cell->GetLastChipDPos());
}

TEST_F(CellJobTest, FallDownOnlyChipSwellsWhileItSlides)
{
    auto cell = MakeCell(Record("Chips/Crate"));
    cell->MoveChip(Kavo::Vector(0, 160), 400, false, false);
    Step();
    auto* pulse = dynamic_cast<Kavo::Components::KeyChanger*>(cell->GetChip()->GetComponent("SlideChip0"));
    ASSERT_NE(nullptr, pulse);
    // The pulse lasts as long as the slide: 160 / 400 = 0.4 s.
    EXPECT_FLOAT_EQ(0.4f, pulse->GetDuration());
    // Queued behind the first slide, which stands at 50 of 160. Three more steps take that one
    // over 100 and 150 to 160, and then this one starts.
    cell->MoveChip(Kavo::Vector(0, -160), 400, false, false);
    Step();
    Step();
    Step();
    // The second slide started while the first pulse still ran.
    EXPECT_TRUE(cell->GetChip()->HasComponent("SlideChip1"));
    for (int step = 0; step < 8; ++step)
        Step();
    EXPECT_FALSE(cell->GetChip()->HasComponent("SlideChip0")); // removed at the end of its run
    EXPECT_FALSE(cell->GetChip()->HasComponent("SlideChip1"));

    auto red = MakeCell(Record("Chips/Red"));
    red->MoveChip(Kavo::Vector(0, 160), 400, false, false);
    Step();
    EXPECT_FALSE(red->GetChip()->HasComponent("SlideChip0"));
}

TEST_F(CellJobTest, VelocityThatCannotMoveIsRefused)
{
    auto cell = MakeCell(Record("Chips/Red"));
    // MoveChip queues nothing for these, returns null and logs one error each, hence four errors
    // in the end.
    const float bad[] = {0, -10, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float velocity : bad)
        EXPECT_EQ(nullptr, cell->MoveChip(Kavo::Vector(0, 80), velocity, false, false)) << velocity;
    EXPECT_FALSE(cell->IsBusy());
    EXPECT_EQ(4u, log.ErrorCount());
}

TEST_F(CellJobTest, SlideWithoutChipRemovesItselfAndTheNextJobRuns)
{
    auto cell = MakeCell(Record("Chips/Red"));
    cell->MoveChip(Kavo::Vector(0, 80), 320, false, false);
    cell->AddJob(Wait(*cell, 0.25f), "Wait");
    // Takes the chip away while its slide is at the front of the queue. A slide that stayed there
    // would hold up the wait behind it for good.
    cell->SetChip("");
    Step();
    EXPECT_TRUE(log.Contains("There is no chip on CellSlideItem::Update"));
    // GetJob searches by the job's type name, not by the name "Wait" given to AddJob.
    EXPECT_TRUE(cell->GetJob("CellDoNothing")->enabled.Get());
    Step();
    Step();
    EXPECT_FALSE(cell->IsBusy());
}

TEST_F(CellJobTest, JobsRemovedDuringTheUpdatePassAreDestroyedAfterIt)
{
    auto cell = MakeCell(Record("Chips/Red"));
    // The arrival of the slide clears the queue, the running slide included.
    cell->OnChipMoveFinishHandlers.push_back([&](bool) { cell->ClearJobs(); });
    // 40 units at 640 a second land in the first step, so the handler empties the queue from
    // inside the slide's own update. The slide object must outlive that call.
    cell->MoveChip(Kavo::Vector(0, 40), 640, false, false);
    cell->AddJob(Wait(*cell, 1), "Wait");
    cell->AddJob(Wait(*cell, 1), "Wait");
    Step();
    EXPECT_FALSE(cell->IsBusy());
    EXPECT_TRUE(cell->GetJobs().empty());

    // A finish function that removes the job behind it.
    CellJob* first = cell->AddJob(Wait(*cell, 0.125f), "Wait");
    CellJob* second = cell->AddJob(Wait(*cell, 1), "Wait");
    CellJob* third = cell->AddJob(Wait(*cell, 1), "Wait");
    // The first job ends after one step and takes out the job that would have been next. The queue
    // must then go on with the third, not with the removed one.
    first->SetFinishFunction([&] { cell->RemoveJob(*second); });
    Step();
    ASSERT_EQ(1u, cell->GetJobs().size());
    EXPECT_EQ(third, cell->GetJobs().front());
}

TEST_F(CellJobTest, RemoveJobEndsThatJobNotTheFrontOne)
{
    auto cell = MakeCell(Record("Chips/Red"));
    CellJob* front = cell->AddJob(Wait(*cell, 1), "Wait");
    CellJob* middle = cell->AddJob(Wait(*cell, 1), "Wait");
    CellJob* back = cell->AddJob(Wait(*cell, 1), "Wait");
    // The front job is still running, so the back one must stay disabled. Treating this removal as
    // the end of the front job would start the back one too early.
    cell->RemoveJob(*middle);
    ASSERT_EQ(2u, cell->GetJobs().size());
    EXPECT_EQ(front, cell->GetJobs().front());
    EXPECT_EQ(back, cell->GetJobs().back());
    EXPECT_TRUE(front->enabled.Get());
    EXPECT_FALSE(back->enabled.Get());
    EXPECT_TRUE(cell->IsBusy());
}

TEST_F(CellJobTest, FailingHookWhileFinishingStillFinishesTheJob)
{
    auto cell = MakeCell(Record("Chips/Red"));
    // Thrown while the match job does its work. The exception is logged instead of leaving Step,
    // and the job still leaves the queue, so the next one gets its turn.
    cell->OnMatchHandlers.push_back([] { throw std::runtime_error("hook failed"); });
    cell->AddJob(std::unique_ptr<CellJob>(new CellProceedMatch(0, *cell, false)), "Match");
    CellJob* next = cell->AddJob(Wait(*cell, 1), "Wait");
    Step();
    ASSERT_EQ(1u, cell->GetJobs().size());
    EXPECT_EQ(next, cell->GetJobs().front());
    EXPECT_TRUE(next->enabled.Get());
    EXPECT_TRUE(cell->IsBusy());
    EXPECT_TRUE(log.Contains("hook failed"));
}

TEST_F(CellJobTest, SpawnJobPutsTheGeneratedChipIntoAFreeSpawner)
{
    Kavo::DataStorage record;
    record.Set("IsSpawn", true);
    // A spawning cell without a chip queues its spawn job by itself; the test adds none.
    auto cell = MakeCell(record);
    std::vector<bool> newChips;
    cell->OnNewChipHandlers.push_back([&](bool user) { newChips.push_back(user); });
    ASSERT_NE(nullptr, cell->GetJob("CellSpawnChip"));
    Step(); // 0.125
    Step(); // 0.25
    EXPECT_FALSE(cell->HasChip());
    Step(); // 0.375 > 0.28
    ASSERT_TRUE(cell->HasChip());
    EXPECT_EQ("Green", cell->GetChip()->GetName());
    EXPECT_FALSE(cell->IsBusy());
}

} // namespace KavoTest
