#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace KavoTest
{

// Each of R, G and B within tolerance (blending rounds differently on different GPUs).
inline ::testing::AssertionResult RgbNear(std::uint32_t actual, std::uint32_t expected, int tolerance = 2)
{
    for (int shift : {0, 8, 16})
    {
        const int a = (actual >> shift) & 0xFF;
        const int e = (expected >> shift) & 0xFF;
        if (a - e > tolerance || e - a > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << (actual & 0xFFFFFF) << " is not near 0x"
                                                 << (expected & 0xFFFFFF);
    }
    return ::testing::AssertionSuccess();
}

} // namespace KavoTest
