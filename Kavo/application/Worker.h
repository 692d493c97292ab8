#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Kavo
{

using Task = std::function<void()>;

// Runs the task; an exception it throws is logged as the failure of a task on `where` ("a worker
// thread", "the main thread") and goes no further.
void RunGuarded(const Task& task, const char* where);

// One worker of the pool: tasks wait in its list until the main thread starts a batch, which
// runs on a fresh thread. Only the main thread touches the task list and the thread; the busy
// flag is the one value shared with the worker thread.
class Worker
{
public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

    void AddTask(Task task);
    bool HasTasks() const { return !tasks.empty(); }
    bool IsBusy() const { return busy.load(std::memory_order_acquire); }

    // Starts a batch of every waiting task when the worker is idle and has tasks.
    void Start();
    // Waits for the running batch, if any.
    void Join();

private:
    static void RunBatch(std::vector<Task> batch, Worker* worker);

    std::unique_ptr<std::thread> thread;
    std::vector<Task> tasks;
    std::atomic<bool> busy{false};
};

} // namespace Kavo
