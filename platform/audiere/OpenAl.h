#pragma once

// Inside the stand-in only: the OpenAL device and the lock every OpenAL call is made under.

#include "platform/audiere/audiere.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace audiere
{

// Holds the one process-wide OpenAL lock and makes the context current (no OpenAL call at all for
// the null context of a closed device). Streams are decoded and refilled on the device's thread as
// well as on the caller's, so all of their state lives under it.
class AlLock
{
public:
    explicit AlLock(ALCcontext* context);
    static std::mutex& Mutex();
    std::unique_lock<std::mutex>& Lock() { return lock; }

private:
    std::unique_lock<std::mutex> lock;
};

class OpenAlStream;

// A sound that the device refills while it plays.
class RefilledStream
{
public:
    // Called with the lock held.
    virtual void Refill() = 0;

protected:
    ~RefilledStream() = default;
};

class OpenAlDevice : public AudioDevice
{
public:
    static OpenAlDevice* OpenSystem();
    static OpenAlDevice* OpenLoopback();
    ~OpenAlDevice() override;

    void update() override;
    const char* getName() override;

    // Null once the device is closed.
    ALCcontext* Context() const { return context; }
    bool IsOpen() const { return context != nullptr; }
    // Silences and releases every stream's source and buffers, then the context, then the device.
    // The streams stay valid and do nothing from then on. Closing again does nothing.
    void Close();

    // With the lock held.
    void AddStream(OpenAlStream* stream);
    void RemoveStream(OpenAlStream* stream);
    void AddRefilledStream(RefilledStream* stream);
    void RemoveRefilledStream(RefilledStream* stream);

    // Loopback devices only: mixes the next frames as interleaved stereo floats.
    std::vector<float> Render(int frameCount);
    bool IsLoopback() const { return loopback; }

private:
    OpenAlDevice(ALCdevice* device, ALCcontext* context, bool loopback);
    void RefillStreams();
    void RunRefills();
    void StopRefills();

    ALCdevice* device;
    ALCcontext* context;
    bool loopback;
    std::vector<OpenAlStream*> streams;
    std::vector<RefilledStream*> refilledStreams;
    std::thread refiller;
    std::condition_variable wake;
    bool closing = false;
};

typedef RefPtr<OpenAlDevice> OpenAlDevicePtr;

} // namespace audiere
