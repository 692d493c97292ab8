/*
 * Gives the audio tests signal measures over a range of a stereo mix, and opens sounds from bytes
 * in memory.
 */
#include "AudioTestSupport.h"

#include <algorithm>

namespace KavoTest
{

double Mix::Energy(int channel, std::size_t first, std::size_t count) const
{
    // Clamps the range to the mix; a start past the end gives 0 and no division by zero.
    const std::size_t end = std::min(first + count, Frames());
    double sum = 0;
    for (std::size_t frame = first; frame < end; ++frame)
        sum += samples[frame * 2 + channel] * samples[frame * 2 + channel];
    return end > first ? sum / static_cast<double>(end - first) : 0.0;
}

int Mix::ZeroCrossings(int channel, std::size_t first, std::size_t count) const
{
    const std::size_t end = std::min(first + count, Frames());
    int crossings = 0;
    // Starts one frame in, as each frame is compared with the one before. Zero counts as positive:
    // -1, 0, 1 is one crossing.
    for (std::size_t frame = first + 1; frame < end; ++frame)
        crossings += (samples[(frame - 1) * 2 + channel] < 0) != (samples[frame * 2 + channel] < 0);
    return crossings;
}

audiere::OutputStreamPtr OpenSound(const audiere::AudioDevicePtr& device, const std::vector<unsigned char>& bytes,
                                   bool streaming)
{
    audiere::FilePtr file = audiere::CreateMemoryFile(bytes.data(), static_cast<int>(bytes.size()));
    // The format is detected from the data, so callers pass only the bytes.
    audiere::SampleSourcePtr source = audiere::OpenSampleSource(file, audiere::FF_AUTODETECT);
    return audiere::OpenSound(device, source, streaming);
}

} // namespace KavoTest
