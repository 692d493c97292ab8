#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Kavo
{

// The largest picture the texture decoders take. A decoder reads a picture's declared size first and
// refuses one beyond these bounds before anything of its size is allocated: a file of a few dozen
// bytes can declare a picture of billions of pixels.
struct TextureLimits
{
    // 4096 x 4096 pixels: 64 MiB as 32-bit pixels. While it decodes, the decoding library may hold
    // up to four times as much again (16-bit or float channels, the conversion to 32 bits).
    static constexpr std::uint64_t DefaultPixelBudget = 4096ull * 4096ull;

    std::uint64_t pixelBudget = DefaultPixelBudget;
    // The longest side the render device takes; 0 while no device has said.
    std::uint32_t largestSide = 0;

    // Why a picture of that size is refused, as the end of a sentence about it; empty when it is taken.
    std::string Refusal(std::uint64_t width, std::uint64_t height) const;
};

// width x height x bitsPerPixel / 8, computed without wrapping; nothing when it does not fit in
// 32 bits or the depth is not a whole number of bytes.
std::optional<std::uint32_t> PixelByteSize(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel);

} // namespace Kavo
