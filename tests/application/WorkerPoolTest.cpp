/*
 * Checks when and on which thread a pool runs its tasks. Worker tasks start as the test steps
 * frames by hand, and main-thread tasks run when the test drains their queue. Where the order
 * matters, a gate keeps workers busy until the test opens it, and a polling helper then steps
 * frames until an atomic counter or a list reaches the expected state. Objects that tasks capture
 * by reference have to outlive the pool's workers.
 */
#include "Kavo/application/WorkerPool.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kavo;

namespace
{

// Holds a task on its worker until the test opens it.
class Gate
{
public:
    // A promise gives out its future once, so it is turned into a shared one that several blocked
    // tasks can wait on. The promise member is declared first because this initializer uses it.
    Gate() : opened(promise.get_future().share()) {}
    // May be called once per gate: a second set_value on the same promise throws.
    void Open() { promise.set_value(); }
    Task Blocking(std::atomic<int>& counter)
    {
        // Copied into the task, so the wait doesn't go through the Gate object; the counter is
        // still a reference and must outlive the task.
        auto waitFor = opened;
        return [waitFor, &counter] {
            waitFor.wait();
            ++counter;
        };
    }

private:
    std::promise<void> promise;
    std::shared_future<void> opened;
};

// Steps frames (start idle workers, drain the main queue) until the condition holds.
template <typename Condition>
bool RunFramesUntil(WorkerPool& pool, Condition condition)
{
    // Bounds the wait, so a task that never runs fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pool.StartIdleWorkers();
        pool.RunMainThreadTasks();
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(WorkerPool, WithoutWorkersTasksRunAtOnceOnTheCaller)
{
    WorkerPool pool(0);
    std::thread::id ranOn;
    pool.RunInParallel([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WorkerPool, SecondTaskForABusyWorkerWaitsForALaterFrame)
{
    WorkerPool pool(1);
    Gate gate;
    std::atomic<int> first{0}, second{0};
    pool.RunInParallel(gate.Blocking(first));
    pool.RunInParallel([&] { ++second; });

    pool.StartIdleWorkers(); // the worker is still busy: nothing more starts
    // Gives a wrongly started second task time to show itself before the counters are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);

    gate.Open();
    ASSERT_TRUE(RunFramesUntil(pool, [&] { return second == 1; }));
    EXPECT_EQ(first, 1);
}

TEST(WorkerPool, TaskQueuedWhileAllWorkersAreBusyRunsAfterItsWorkerIsFree)
{
    WorkerPool pool(3);
    Gate gate;
    std::atomic<int> blocked{0}, queued{0};
    for (int i = 0; i < 3; ++i)
        pool.RunInParallel(gate.Blocking(blocked));
    pool.RunInParallel([&] { ++queued; });

    pool.StartIdleWorkers();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(queued, 0);

    gate.Open();
    // The other workers finish their held tasks on their own time: wait for all four.
    EXPECT_TRUE(RunFramesUntil(pool, [&] { return queued == 1 && blocked == 3; }));
}

TEST(WorkerPool, WorkersHandResultsToTheMainThreadInPostingOrder)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> order; // touched by the main thread only
    std::atomic<bool> wrongThread{false};
    std::atomic<int> posted{0};
    WorkerPool pool(4); // declared last: its workers stop before what they touch goes away

    pool.RunInMainThread([&] { order.push_back("before"); });
    for (int i = 0; i < 4; ++i)
    {
        // The index is captured by value, because the loop has moved on by the time a worker runs
        // the task.
        pool.RunInParallel([&, i] {
            pool.RunInMainThread([&, i] {
                wrongThread = wrongThread || std::this_thread::get_id() != mainThread;
                order.push_back("worker" + std::to_string(i));
            });
            ++posted;
        });
    }
    // Five entries are "before" and one from each of the four workers.
    ASSERT_TRUE(RunFramesUntil(pool, [&] { return order.size() == 5; }));
    // Only the first place is certain: "before" was queued ahead of any worker, while the workers
    // may finish in any order.
    EXPECT_EQ(order.front(), "before");
    EXPECT_FALSE(wrongThread);
}

TEST(WorkerPool, TaskPostedWhileTheQueueRunsWaitsForTheNextFrame)
{
    WorkerPool pool(0);
    int runs = 0;
    pool.RunInMainThread([&] {
        ++runs;
        // Queued during the first drain, so runs stays at 1 until the second drain raises it to 2.
        pool.RunInMainThread([&] { ++runs; });
    });
    pool.RunMainThreadTasks();
    EXPECT_EQ(runs, 1);
    pool.RunMainThreadTasks();
    EXPECT_EQ(runs, 2);
}

TEST(WorkerPool, MainThreadTaskThatThrowsIsLoggedAndTheRestOfTheBatchRuns)
{
    KavoTest::LogCapture log;
    WorkerPool pool(0);
    int after = 0;
    pool.RunInMainThread([] { throw std::runtime_error("no device"); });
    // An int carries no message, so this covers the path for exceptions outside std::exception.
    pool.RunInMainThread([] { throw 7; });
    pool.RunInMainThread([&] { ++after; });
    pool.RunMainThreadTasks();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("A task on the main thread failed: no device"));
    // The batch was taken off the queue despite the two throws, so a second drain runs nothing
    // again.
    pool.RunMainThreadTasks();
    EXPECT_EQ(after, 1);
}

TEST(WorkerPool, ThrowingTaskIsLoggedAndTheBatchGoesOn)
{
    KavoTest::LogCapture log;
    WorkerPool pool(1);
    Gate gate;
    std::atomic<int> blocked{0}, after{0};
    // Holds the single worker, so the throwing tasks and the last one pile up behind it as queued
    // work.
    pool.RunInParallel(gate.Blocking(blocked));
    pool.RunInParallel([] { throw std::runtime_error("disk full"); });
    pool.RunInParallel([] { throw 7; });
    pool.RunInParallel([&] { ++after; });
    gate.Open();
    ASSERT_TRUE(RunFramesUntil(pool, [&] { return after == 1; }));
    pool.Shutdown();
    EXPECT_EQ(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("disk full"));
}

TEST(WorkerPool, ShutdownFinishesRunningAndQueuedWorkerTasksButDropsMainThreadTasks)
{
    std::atomic<int> blocked{0}, queued{0};
    bool mainThreadTaskRan = false;
    Gate gate;
    {
        WorkerPool pool(2);
        pool.RunInParallel(gate.Blocking(blocked));
        pool.RunInParallel(gate.Blocking(blocked));
        for (int i = 0; i < 5; ++i)
            pool.RunInParallel([&] { ++queued; });
        pool.RunInMainThread([&] { mainThreadTaskRan = true; });
        // The pool's destructor waits for the held tasks, so the gate has to open before the scope
        // ends.
        gate.Open();
    }
    EXPECT_EQ(blocked, 2);
    EXPECT_EQ(queued, 5);
    // Nothing drained the main queue, and the destructor doesn't do so either.
    EXPECT_FALSE(mainThreadTaskRan);
}
