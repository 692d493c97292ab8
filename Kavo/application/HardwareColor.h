#pragma once

#include <cstdint>

namespace Kavo
{

// The packed device colour 0xAARRGGBB (in memory: blue, green, red, alpha), as every vertex carries it.
struct HardwareColor
{
    HardwareColor() = default;
    explicit HardwareColor(std::uint32_t value) : value(value) {}
    HardwareColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
        : value(static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
                static_cast<std::uint32_t>(green) << 8 | blue)
    {
    }

    // Transparent black, the clear colour of a frame.
    static HardwareColor Zero() { return HardwareColor(0u); }

    bool operator==(const HardwareColor& other) const { return value == other.value; }
    bool operator!=(const HardwareColor& other) const { return value != other.value; }

    std::uint32_t value = 0xFFFFFFFF;
};

} // namespace Kavo
