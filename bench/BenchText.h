#pragma once

// What the text benchmarks share: made-up words to lay out, their timing helpers, and font pages
// kept in memory.

#include "Kavo/render/RenderTexture.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace BenchText
{

using Clock = std::chrono::steady_clock;

// Words of 2 to 9 letters, the same for the same seed.
inline std::wstring MakeWords(std::size_t length, unsigned seed)
{
    std::wstring words;
    while (words.size() < length)
    {
        seed = seed * 1103515245u + 12345u;
        const unsigned letters = 2 + (seed >> 16) % 8;
        for (unsigned i = 0; i < letters && words.size() < length; ++i)
            words.push_back(static_cast<wchar_t>(L'a' + (seed >> (i + 3)) % 26));
        if (words.size() < length)
            words.push_back(L' ');
    }
    return words;
}

inline double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A font page kept without a device: it builds only its alpha mask.
class MaskTexture : public Kavo::RenderTexture
{
public:
    MaskTexture(const Kavo::IntegerVector& size, int format, unsigned bits) : RenderTexture(size, format, bits, false) {}
    bool Upload(const Kavo::IntegerVector& uploadSize, int format, unsigned bits, const void* data, unsigned,
                const void* palette) override
    {
        BuildAlphaMask(uploadSize, format, data, palette);
        return Matches(uploadSize, format, bits);
    }
};

} // namespace BenchText
