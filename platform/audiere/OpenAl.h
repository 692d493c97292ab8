#pragma once

// Inside the stand-in only: the OpenAL device and the lock every OpenAL call is made under.

#include "platform/audiere/audiere.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <condition_variable>
#include <cstddef>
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
class OpenAlDecodedSound;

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
    // Silences and releases every stream's source and buffers, then every decoded sound's buffer,
    // then the context, then the device. The streams and sounds stay valid and do nothing from then
    // on. Closing again does nothing.
    void Close();

    // With the lock held. Every stream opened on the device is listed until it closes; the ones
    // that hold a source (a voice) are listed as voices as well.
    void AddStream(OpenAlStream* stream);
    void RemoveStream(OpenAlStream* stream);
    void AddVoice(OpenAlStream* stream);
    void RemoveVoice(OpenAlStream* stream);
    // With the lock held: every decoded sound holding a buffer of the device is listed.
    void AddDecodedSound(OpenAlDecodedSound* sound);
    void RemoveDecodedSound(OpenAlDecodedSound* sound);
    std::size_t DecodedSoundCount() const { return decodedSounds.size(); }
    std::size_t DecodedSoundBytes() const;
    std::size_t StreamCount() const { return streams.size(); }
    std::size_t VoiceCount() const { return voices.size(); }
    // With the lock held: a new source, or 0 when the device has none left even after the voices
    // of sounds that have ended were given back.
    ALuint GenerateSource();

    // Loopback devices only: mixes the next frames as interleaved stereo floats.
    std::vector<float> Render(int frameCount);
    bool IsLoopback() const { return loopback; }

private:
    OpenAlDevice(ALCdevice* device, ALCcontext* context, bool loopback);
    // Refills the streaming voices and takes back the voices of sounds that have ended.
    void ServiceVoices();
    void RunRefills();
    void StopRefills();

    ALCdevice* device;
    ALCcontext* context;
    bool loopback;
    std::vector<OpenAlStream*> streams;
    std::vector<OpenAlStream*> voices;
    std::vector<OpenAlDecodedSound*> decodedSounds;
    std::thread refiller;
    std::condition_variable wake;
    bool closing = false;
};

typedef RefPtr<OpenAlDevice> OpenAlDevicePtr;

} // namespace audiere
