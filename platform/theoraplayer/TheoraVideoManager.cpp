/*
 * Opens Theora videos and decodes them ahead of playback on a pool of threads. Opening turns a
 * data source into a clip, lists it under the mutex and wakes a worker. A worker picks the
 * neediest free clip, marks it busy, decodes one step without holding the mutex and then announces
 * the end of the step. The mutex guards the clip list, the busy list and the stop flag, and
 * destroying a clip waits until no worker has it marked busy.
 */
#include "platform/theoraplayer/TheoraVideoManager.h"

#include "platform/theoraplayer/TheoraDataSource.h"
#include "platform/theoraplayer/TheoraStream.h"
#include "platform/theoraplayer/TheoraVideoClip.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace
{

void WriteToStandardError(std::string message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
}

// Atomic because worker threads log while another thread may be replacing the function.
std::atomic<void (*)(std::string)> logFunction{WriteToStandardError};

// The reason a video cannot be shown in the output mode, or empty.
std::string CheckPicture(const th_info& info, TheoraOutputMode outputMode)
{
    if (outputMode != TH_BGRX && outputMode != TH_BGRA)
        return "the output mode is not supported";
    if (outputMode == TH_BGRA && info.pic_width < 2)
        return "the picture is too narrow to carry an alpha half";
    return std::string();
}

} // namespace

TheoraVideoManager* TheoraVideoManager::singleton = nullptr;

TheoraVideoManager::TheoraVideoManager(int numWorkerThreads)
{
    singleton = this;
    for (int i = 0; i < std::max(1, numWorkerThreads); ++i)
        workers.emplace_back([this] { WorkerLoop(); });
}

TheoraVideoManager::~TheoraVideoManager()
{
    {
        // Set under the mutex so that a worker cannot test the flag, miss the notification and
        // then sleep for good.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    workAvailable.notify_all();
    // A worker inside a step finishes it first, so no clip is deleted while it is being decoded.
    for (std::thread& worker : workers)
        worker.join();
    for (TheoraVideoClip* clip : clips)
        delete clip;
    if (singleton == this)
        singleton = nullptr;
}

void TheoraVideoManager::setLogFunction(void (*function)(std::string))
{
    logFunction = function;
}

void TheoraVideoManager::Log(const std::string& message)
{
    // The pointer is read once: a change to null between the test and the call cannot matter.
    if (void (*function)(std::string) = logFunction)
        function(message);
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(TheoraDataSource* source, TheoraOutputMode outputMode,
                                                     int precachedOverride, bool /*usePower2Stride*/)
{
    std::unique_ptr<TheoraDataSource> owned(source);
    if (!owned)
    {
        Log("TheoraVideoManager: no data source to open a video clip from");
        return nullptr;
    }
    std::string name;
    try
    {
        name = owned->repr();
        // Declared after the source, so an early return destroys the stream before the source it
        // was built on.
        auto stream = std::make_unique<TheoraPlayer::TheoraStream>(*owned);
        std::string error;
        if (stream->Open(error))
            error = CheckPicture(stream->Info(), outputMode);
        if (!error.empty())
        {
            Log("TheoraVideoManager: cannot open video '" + name + "': " + error);
            return nullptr;
        }
        const int precached = precachedOverride > 0 ? precachedOverride : defaultPrecachedFrames;
        TheoraVideoClip* clip =
            new TheoraVideoClip(*this, std::move(owned), std::move(stream), outputMode, precached);
        {
            std::lock_guard<std::mutex> lock(mutex);
            clips.push_back(clip);
        }
        // Called after the lock above is released, since WakeWorkers takes the same non-recursive
        // mutex.
        WakeWorkers();
        return clip;
    }
    catch (const std::exception& exception)
    {
        Log("TheoraVideoManager: cannot open video '" + name + "': " + exception.what());
        return nullptr;
    }
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip* clip)
{
    std::unique_lock<std::mutex> lock(mutex);
    // An unknown or already destroyed clip is only compared here, not touched, and is ignored like
    // null.
    const auto found = std::find(clips.begin(), clips.end(), clip);
    if (found == clips.end())
        return;
    // Unlisted before the wait, which releases the mutex: a worker could otherwise pick the clip
    // again.
    clips.erase(found);
    stepEnded.wait(lock, [this, clip] { return std::find(busy.begin(), busy.end(), clip) == busy.end(); });
    lock.unlock();
    delete clip;
}

void TheoraVideoManager::setDefaultNumPrecachedFrames(int count)
{
    defaultPrecachedFrames = std::max(1, count);
}

void TheoraVideoManager::setFrameWaitTimeout(float seconds)
{
    // Written so that a NaN becomes 0 as well as a negative number.
    frameWaitTimeout = seconds > 0 ? seconds : 0.0f;
}

// Each worker takes the clip that most needs a frame and no other worker holds, decodes one step of
// it and looks again; it sleeps while no clip needs anything.
void TheoraVideoManager::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping)
    {
        TheoraVideoClip* clip = MostUrgentClip();
        if (!clip)
        {
            // No condition is given because the loop looks at the clips and the stop flag again
            // after each wake-up, spurious ones included.
            workAvailable.wait(lock);
            continue;
        }
        busy.push_back(clip);
        lock.unlock();
        try
        {
            // An exception must not leave the thread's function, which would end the program; it
            // is logged and the worker goes on.
            clip->DecodeStep();
        }
        catch (const std::exception& exception)
        {
            Log("TheoraVideoManager: decoding '" + clip->getName() + "' failed: " + exception.what());
        }
        lock.lock();
        // Searched for again because other workers may have changed the list during the step.
        busy.erase(std::find(busy.begin(), busy.end(), clip));
        stepEnded.notify_all();
    }
}

// The caller must hold the mutex. A clip with urgency 0 or less is not chosen, and a tie keeps the
// earlier one: of 3, 5 and 5 the second clip wins.
TheoraVideoClip* TheoraVideoManager::MostUrgentClip()
{
    TheoraVideoClip* chosen = nullptr;
    int chosenUrgency = 0;
    for (TheoraVideoClip* clip : clips)
    {
        if (std::find(busy.begin(), busy.end(), clip) != busy.end())
            continue;
        const int urgency = clip->DecodingUrgency();
        if (urgency > chosenUrgency)
        {
            chosen = clip;
            chosenUrgency = urgency;
        }
    }
    return chosen;
}

// Taking the mutex orders the wake-up after any worker's look at the clips, so none is missed.
void TheoraVideoManager::WakeWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
    }
    workAvailable.notify_one();
}
