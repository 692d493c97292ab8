#pragma once

#include "Kavo/application/Worker.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Kavo
{

// The application's worker threads and the queue of tasks handed back to the main thread.
// RunInParallel, StartIdleWorkers and RunMainThreadTasks are called on the main thread;
// RunInMainThread from any thread.
class WorkerPool
{
public:
    explicit WorkerPool(unsigned workerCount = std::thread::hardware_concurrency());
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // Runs the task on the first idle worker, or queues it on a random busy one; with no
    // workers it runs at once on the calling thread.
    void RunInParallel(Task task);
    void RunInMainThread(Task task);

    // Once per frame: starts the idle workers that have waiting tasks.
    void StartIdleWorkers();
    // Once per frame: runs the tasks posted to the main thread since the last call.
    void RunMainThreadTasks();

    // Lets every worker finish, including the tasks still waiting in worker lists (they
    // carry saves), then drops what was posted to the main thread. Called by the destructor.
    void Shutdown();

    std::size_t GetWorkerCount() const { return workers.size(); }

private:
    Worker& ChooseBusyWorker();

    std::vector<std::unique_ptr<Worker>> workers;
    std::mutex queueMutex;
    std::vector<Task> pendingTasks;
};

} // namespace Kavo
