/*
 * Spreads tasks over a fixed set of workers and collects tasks for the main thread. A task queued
 * on a busy worker waits there until a later Start finds that worker idle. The mutex guards only
 * pendingTasks; the workers' own lists have no lock and belong to the main thread.
 */
#include "Kavo/application/WorkerPool.h"

#include "Kavo/application/MathHelpers.h"

namespace Kavo
{

WorkerPool::WorkerPool(unsigned workerCount)
{
    for (unsigned i = 0; i < workerCount; ++i)
        workers.push_back(std::make_unique<Worker>());
}

WorkerPool::~WorkerPool() { Shutdown(); }

void WorkerPool::RunInParallel(Task task)
{
    if (workers.empty())
    {
        task();
        return;
    }
    for (auto& worker : workers)
    {
        if (!worker->IsBusy())
        {
            worker->AddTask(std::move(task));
            worker->Start();
            return;
        }
    }
    ChooseBusyWorker().AddTask(std::move(task));
}

Worker& WorkerPool::ChooseBusyWorker()
{
    const int last = static_cast<int>(workers.size()) - 1;
    return *workers[static_cast<std::size_t>(random_int(0, last))];
}

void WorkerPool::RunInMainThread(Task task)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    pendingTasks.push_back(std::move(task));
}

void WorkerPool::StartIdleWorkers()
{
    for (auto& worker : workers)
        worker->Start();
}

void WorkerPool::RunMainThreadTasks()
{
    std::vector<Task> runList;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Swapped out under the lock and run without it, so a task may itself call
        // RunInMainThread; what it posts waits for the next call.
        runList.swap(pendingTasks);
    }
    // A task that throws is logged and the rest of the batch still runs, as on the workers.
    for (const Task& task : runList)
        RunGuarded(task, "the main thread");
}

void WorkerPool::Shutdown()
{
    // Join leaves the worker idle, which Start requires. Passes repeat until one finds no waiting
    // tasks.
    bool started = true;
    while (started)
    {
        started = false;
        for (auto& worker : workers)
        {
            worker->Join();
            if (worker->HasTasks())
            {
                worker->Start();
                started = true;
            }
        }
    }
    std::lock_guard<std::mutex> lock(queueMutex);
    pendingTasks.clear();
}

} // namespace Kavo
