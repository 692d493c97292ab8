#pragma once

#include "platform/theoraplayer/TheoraOutputMode.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TheoraDataSource;
class TheoraVideoClip;

// Opens video clips and decodes them ahead on a pool of worker threads. The most recently made
// manager is the singleton; it owns its clips and destroys those still open with itself.
class TheoraVideoManager
{
public:
    // At least one worker.
    explicit TheoraVideoManager(int numWorkerThreads = 1);
    ~TheoraVideoManager();
    TheoraVideoManager(const TheoraVideoManager&) = delete;
    TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

    static TheoraVideoManager& getSingleton() { return *singleton; }
    static TheoraVideoManager* getSingletonPtr() { return singleton; }

    // Where messages go (failed opens, decoding faults); null discards them. Standard error at start.
    static void setLogFunction(void (*function)(std::string));

    // Opens the source's video (the manager takes the source, and deletes it when the open fails).
    // precachedOverride frames are decoded ahead, the default number for 0 or less. The frame buffer's
    // stride is always the frame's width: a power-of-two stride is not offered.
    // Null, with a message, when the source holds no playable Theora video. Never throws.
    TheoraVideoClip* createVideoClip(TheoraDataSource* source, TheoraOutputMode outputMode = TH_BGRX,
                                     int precachedOverride = 0, bool usePower2Stride = false);
    // Waits for the clip's decoding step to end, then deletes the clip. Null is ignored.
    void destroyVideoClip(TheoraVideoClip* clip);

    int getDefaultNumPrecachedFrames() const { return defaultPrecachedFrames; }
    void setDefaultNumPrecachedFrames(int count);
    int getNumWorkerThreads() const { return static_cast<int>(workers.size()); }

    // How long TheoraVideoClip::waitForFrame blocks at most, in seconds (1 at start).
    float getFrameWaitTimeout() const { return frameWaitTimeout; }
    void setFrameWaitTimeout(float seconds);

private:
    friend class TheoraVideoClip;

    void WorkerLoop();
    TheoraVideoClip* MostUrgentClip();
    void WakeWorkers();
    static void Log(const std::string& message);

    static TheoraVideoManager* singleton;

    int defaultPrecachedFrames = 8;
    std::atomic<float> frameWaitTimeout{1.0f};
    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable stepEnded;
    std::vector<TheoraVideoClip*> clips;
    // Clips a worker is decoding right now.
    std::vector<TheoraVideoClip*> busy;
    bool stopping = false;
    std::vector<std::thread> workers;
};
