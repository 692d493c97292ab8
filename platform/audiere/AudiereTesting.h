#pragma once

// Test hooks of the audiere stand-in: choose what OpenDevice opens, and render a loopback
// device's mix into memory, much faster than real time and with no sound card.

#include "platform/audiere/audiere.h"

#include <vector>

namespace audiere
{
namespace testing
{

enum class DeviceKind
{
    System,   // the default output device (null without a sound card)
    Loopback, // OpenAL Soft's loopback device, mixed only by Render
    None,     // no device at all, as on a machine without a sound card
};

// What OpenDevice opens from now on (System at start). Process-wide.
void SetDeviceKind(DeviceKind kind);

// Sets a device kind for a scope and puts System back at its end.
class ScopedDeviceKind
{
public:
    explicit ScopedDeviceKind(DeviceKind kind) { SetDeviceKind(kind); }
    ~ScopedDeviceKind() { SetDeviceKind(DeviceKind::System); }
    ScopedDeviceKind(const ScopedDeviceKind&) = delete;
    ScopedDeviceKind& operator=(const ScopedDeviceKind&) = delete;
};

// Loopback output: stereo 32-bit float at this rate.
constexpr int LoopbackSampleRate = 44100;

// Mixes the next frameCount frames of a loopback device: interleaved left, right samples.
// Empty for any other device.
std::vector<float> Render(const AudioDevicePtr& device, int frameCount);

// How many of the device's voices (OpenAL sources) its streams hold now: only the sounds that
// play hold one.
int VoicesInUse(const AudioDevicePtr& device);

// How many whole decoded sounds (DecodedSound) the device holds in its memory now.
int DecodedSoundsHeld(const AudioDevicePtr& device);
// How many bytes of samples those decoded sounds hold.
std::size_t DecodedSoundBytesHeld(const AudioDevicePtr& device);
// How many streams opened on the device are still open (playing or not).
int StreamsOpen(const AudioDevicePtr& device);

} // namespace testing
} // namespace audiere
