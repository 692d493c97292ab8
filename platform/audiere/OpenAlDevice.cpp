#include "platform/audiere/AudiereTesting.h"
#include "platform/audiere/OpenAlDecodedSound.h"
#include "platform/audiere/OpenAlStream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace audiere
{
namespace
{

// Streams keep a few tenths of a second queued; the refill thread wakes far more often than that.
constexpr auto RefillPeriod = std::chrono::milliseconds(10);
// The loopback mix is rendered in slices shorter than one stream buffer, refilling in between.
constexpr int RenderSliceFrames = 1024;

std::atomic<testing::DeviceKind> deviceKind{testing::DeviceKind::System};

struct LoopbackFunctions
{
    LPALCLOOPBACKOPENDEVICESOFT openDevice = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

const LoopbackFunctions& Loopback()
{
    static const LoopbackFunctions functions = [] {
        LoopbackFunctions found;
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            return found;
        found.openDevice = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        found.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return found;
    }();
    return functions;
}

// Devices that are open. One left open when the process exits (a manager that a script made and
// never gave back) is closed by an exit handler, which runs before OpenAL Soft's own clean-up:
// nothing may reach OpenAL after that, and OpenAL reports a device left open.
std::vector<OpenAlDevice*>& OpenDevices()
{
    static auto* devices = new std::vector<OpenAlDevice*>();
    return *devices;
}

void CloseDevicesAtExit()
{
    std::vector<OpenAlDevice*> left;
    {
        std::lock_guard<std::mutex> lock(AlLock::Mutex());
        left = OpenDevices();
    }
    for (OpenAlDevice* device : left)
        device->Close();
}

void TrackOpenDevice(OpenAlDevice* device)
{
    static const bool handlerInstalled = [] { return std::atexit(&CloseDevicesAtExit) == 0; }();
    (void)handlerInstalled;
    std::lock_guard<std::mutex> lock(AlLock::Mutex());
    OpenDevices().push_back(device);
}

ALuint TryGenerateSource()
{
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    return alGetError() == AL_NO_ERROR ? source : 0;
}

} // namespace

AlLock::AlLock(ALCcontext* context) : lock(Mutex())
{
    // Always set: other code in the process may make its own context current.
    if (context)
        alcMakeContextCurrent(context);
}

std::mutex& AlLock::Mutex()
{
    static std::mutex mutex;
    return mutex;
}

OpenAlDevice* OpenAlDevice::OpenSystem()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context)
    {
        alcCloseDevice(device);
        return nullptr;
    }
    return new OpenAlDevice(device, context, false);
}

OpenAlDevice* OpenAlDevice::OpenLoopback()
{
    if (!Loopback().openDevice || !Loopback().renderSamples)
        return nullptr;
    ALCdevice* device = Loopback().openDevice(nullptr);
    if (!device)
        return nullptr;
    // Float output is neither dithered nor limited, so renders are exact and repeatable.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, testing::LoopbackSampleRate,
        ALC_HRTF_SOFT, ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
        0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context)
    {
        alcCloseDevice(device);
        return nullptr;
    }
    return new OpenAlDevice(device, context, true);
}

OpenAlDevice::OpenAlDevice(ALCdevice* device, ALCcontext* context, bool loopback)
    : device(device), context(context), loopback(loopback)
{
    TrackOpenDevice(this);
    // A loopback device is only mixed by Render, which refills the streams itself.
    if (!loopback)
        refiller = std::thread([this] { RunRefills(); });
}

OpenAlDevice::~OpenAlDevice() { Close(); }

void OpenAlDevice::Close()
{
    StopRefills();
    AlLock lock(context);
    if (!context)
        return;
    // Sources and buffers belong to the context and the device: they go first.
    while (!streams.empty())
        streams.back()->Close();
    while (!decodedSounds.empty())
        decodedSounds.back()->Close();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    std::vector<OpenAlDevice*>& open = OpenDevices();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void OpenAlDevice::StopRefills()
{
    if (!refiller.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(AlLock::Mutex());
        closing = true;
    }
    wake.notify_all();
    refiller.join();
}

void OpenAlDevice::update()
{
    AlLock lock(context);
    ServiceVoices();
}

const char* OpenAlDevice::getName() { return loopback ? "loopback" : "openal"; }

void OpenAlDevice::AddStream(OpenAlStream* stream) { streams.push_back(stream); }

std::size_t OpenAlDevice::DecodedSoundBytes() const
{
    std::size_t bytes = 0;
    for (OpenAlDecodedSound* sound : decodedSounds)
        bytes += sound->HeldBytes();
    return bytes;
}

void OpenAlDevice::RemoveStream(OpenAlStream* stream)
{
    streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
}

void OpenAlDevice::AddVoice(OpenAlStream* stream) { voices.push_back(stream); }

void OpenAlDevice::RemoveVoice(OpenAlStream* stream)
{
    voices.erase(std::remove(voices.begin(), voices.end(), stream), voices.end());
}

void OpenAlDevice::AddDecodedSound(OpenAlDecodedSound* sound) { decodedSounds.push_back(sound); }

void OpenAlDevice::RemoveDecodedSound(OpenAlDecodedSound* sound)
{
    decodedSounds.erase(std::remove(decodedSounds.begin(), decodedSounds.end(), sound), decodedSounds.end());
}

ALuint OpenAlDevice::GenerateSource()
{
    if (const ALuint source = TryGenerateSource())
        return source;
    // Sounds that ended since the last refill still hold their voices.
    ServiceVoices();
    return TryGenerateSource();
}

std::vector<float> OpenAlDevice::Render(int frameCount)
{
    std::vector<float> samples(static_cast<size_t>(std::max(frameCount, 0)) * 2);
    AlLock lock(context);
    if (!context)
        return samples;
    for (int done = 0; done < frameCount; done += RenderSliceFrames)
    {
        ServiceVoices();
        Loopback().renderSamples(device, samples.data() + done * 2, std::min(RenderSliceFrames, frameCount - done));
    }
    return samples;
}

void OpenAlDevice::ServiceVoices()
{
    // A voice that a stream gives back leaves the list while it is walked.
    const std::vector<OpenAlStream*> serviced = voices;
    for (OpenAlStream* stream : serviced)
        stream->Service();
}

void OpenAlDevice::RunRefills()
{
    AlLock lock(context);
    while (!closing)
    {
        alcMakeContextCurrent(context);
        ServiceVoices();
        wake.wait_for(lock.Lock(), RefillPeriod, [this] { return closing; });
    }
}

void CloseDevice(const AudioDevicePtr& device)
{
    if (auto* openAl = dynamic_cast<OpenAlDevice*>(device.get()))
        openAl->Close();
}

AudioDevice* OpenDevice(const char* name, const char*)
{
    if (name && *name)
        return nullptr;
    switch (deviceKind.load())
    {
    case testing::DeviceKind::System: return OpenAlDevice::OpenSystem();
    case testing::DeviceKind::Loopback: return OpenAlDevice::OpenLoopback();
    default: return nullptr;
    }
}

namespace testing
{

void SetDeviceKind(DeviceKind kind) { deviceKind = kind; }

std::vector<float> Render(const AudioDevicePtr& device, int frameCount)
{
    auto* openAl = dynamic_cast<OpenAlDevice*>(device.get());
    if (!openAl || !openAl->IsLoopback())
        return {};
    return openAl->Render(frameCount);
}

namespace
{

// What the count member of the device tells under the lock; 0 for any other device.
int CountOn(const AudioDevicePtr& device, std::size_t (OpenAlDevice::*count)() const)
{
    auto* openAl = dynamic_cast<OpenAlDevice*>(device.get());
    if (!openAl)
        return 0;
    AlLock lock(openAl->Context());
    return static_cast<int>((openAl->*count)());
}

} // namespace

int VoicesInUse(const AudioDevicePtr& device) { return CountOn(device, &OpenAlDevice::VoiceCount); }

int DecodedSoundsHeld(const AudioDevicePtr& device) { return CountOn(device, &OpenAlDevice::DecodedSoundCount); }

std::size_t DecodedSoundBytesHeld(const AudioDevicePtr& device)
{
    auto* openAl = dynamic_cast<OpenAlDevice*>(device.get());
    if (!openAl)
        return 0;
    AlLock lock(openAl->Context());
    return openAl->DecodedSoundBytes();
}

int StreamsOpen(const AudioDevicePtr& device) { return CountOn(device, &OpenAlDevice::StreamCount); }

} // namespace testing
} // namespace audiere
