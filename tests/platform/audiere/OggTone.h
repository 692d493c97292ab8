#pragma once

#include <vector>

namespace KavoTest
{

struct Tone
{
    int channels = 1;
    double frequency = 441.0; // a whole number of periods in 100 samples at 44.1 kHz
    double seconds = 0.5;
    double amplitude = 0.5;
};

// An Ogg Vorbis file at 44.1 kHz of a sine tone, the same on every channel.
std::vector<unsigned char> EncodeOggTone(const Tone& tone);

} // namespace KavoTest
