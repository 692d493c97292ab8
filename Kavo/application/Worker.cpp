#include "Kavo/application/Worker.h"

#include "Kavo/application/Log.h"

#include <exception>

namespace Kavo
{

// A task that throws must not take the process down with it: the row tells what was lost.
void RunGuarded(const Task& task, const char* where)
{
    try
    {
        task();
    }
    catch (const std::exception& error)
    {
        GetLog()->WriteError(std::string("A task on ") + where + " failed: " + error.what());
    }
    catch (...)
    {
        GetLog()->WriteError(std::string("A task on ") + where + " failed with an unknown exception");
    }
}

Worker::~Worker() { Join(); }

void Worker::AddTask(Task task) { tasks.push_back(std::move(task)); }

void Worker::Start()
{
    if (tasks.empty() || IsBusy())
        return;
    Join();
    busy.store(true, std::memory_order_release);
    std::vector<Task> batch;
    batch.swap(tasks);
    thread = std::make_unique<std::thread>(&Worker::RunBatch, std::move(batch), this);
}

void Worker::Join()
{
    if (thread && thread->joinable())
        thread->join();
}

void Worker::RunBatch(std::vector<Task> batch, Worker* worker)
{
    for (Task& task : batch)
        RunGuarded(task, "a worker thread");
    // Captured state is released on this thread, before the main thread may reuse the worker.
    batch.clear();
    worker->busy.exchange(false, std::memory_order_acq_rel);
}

} // namespace Kavo
