#pragma once

#include "platform/audiere/AudiereTesting.h"

#include <cstddef>
#include <vector>

namespace KavoTest
{

// Stereo frames rendered from a loopback device.
struct Mix
{
    std::vector<float> samples; // interleaved left, right

    std::size_t Frames() const { return samples.size() / 2; }
    // Mean square of one channel (0 left, 1 right) over frames [first, first + count).
    double Energy(int channel, std::size_t first, std::size_t count) const;
    double Energy(int channel) const { return Energy(channel, 0, Frames()); }
    // Sign changes of one channel over frames [first, first + count).
    int ZeroCrossings(int channel, std::size_t first, std::size_t count) const;
};

constexpr int FramesIn(double seconds) { return static_cast<int>(seconds * audiere::testing::LoopbackSampleRate); }

inline Mix Render(const audiere::AudioDevicePtr& device, double seconds)
{
    return {audiere::testing::Render(device, FramesIn(seconds))};
}

// Opens a sound from Ogg Vorbis bytes as the engine does: memory file, sample source, stream.
audiere::OutputStreamPtr OpenSound(const audiere::AudioDevicePtr& device, const std::vector<unsigned char>& bytes,
                                   bool streaming);

} // namespace KavoTest
