#pragma once

// What the match-3 benchmarks share: a texture that keeps nothing (they need sizes, not pixels) and
// the process's CPU clock.

#include "Kavo/render/RenderTexture.h"

#include <ctime>

namespace BenchMatch3
{

class NullTexture : public Kavo::RenderTexture
{
public:
    NullTexture(const Kavo::IntegerVector& size, int format, unsigned bits) : RenderTexture(size, format, bits, false) {}
    bool Upload(const Kavo::IntegerVector&, int, unsigned, const void*, unsigned, const void*) override { return true; }
};

inline double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace BenchMatch3
