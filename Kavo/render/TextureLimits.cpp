#include "Kavo/render/TextureLimits.h"

#include <limits>

namespace Kavo
{

std::string TextureLimits::Refusal(std::uint64_t width, std::uint64_t height) const
{
    if (width == 0 || height == 0)
        return "has no pixels";
    if (largestSide != 0 && (width > largestSide || height > largestSide))
        return "is wider or taller than the " + std::to_string(largestSide) + " pixels the render device takes";
    std::uint64_t pixels = 0;
    if (__builtin_mul_overflow(width, height, &pixels) || pixels > pixelBudget)
        return "has more than the " + std::to_string(pixelBudget) + " pixels a texture may have";
    return std::string();
}

std::optional<std::uint32_t> PixelByteSize(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel)
{
    if (bitsPerPixel == 0 || bitsPerPixel % 8 != 0)
        return std::nullopt;
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(width, height, &bytes) || __builtin_mul_overflow(bytes, bitsPerPixel / 8, &bytes) ||
        bytes > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(bytes);
}

} // namespace Kavo
