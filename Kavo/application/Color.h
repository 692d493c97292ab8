#pragma once

#include "Kavo/application/HardwareColor.h"
#include "Kavo/resources/DataDriven.h"

#include <cstdint>
#include <string>

namespace Kavo
{

// A colour of four float channels on a nominal 0..255 scale. Nothing keeps the channels in range
// unless Clamp is called. A model path may define the colour ("Color" packed, then "Alpha",
// "Red", "Green", "Blue"); the channels are never written back.
class Color : public DataDriven
{
public:
    static const Color Black;
    static const Color White;
    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color Yellow;
    static const Color Cyan;
    static const Color Magenta;
    static const Color Gray;
    static const Color LightGray;
    static const Color Transparent;

    Color();
    Color(float alpha, float red, float green, float blue);
    explicit Color(std::uint32_t packed);
    explicit Color(const std::string& modelPath);
    // A copy is bound to the default model; assignment copies the channels only.
    Color(const Color& other);
    Color& operator=(const Color& other);

    void SetHardwareColor(std::uint32_t packed);
    // Channels truncated toward zero and packed without masking: one outside 0..255 spills into
    // the neighbouring bytes.
    std::uint32_t GetHardwareColor() const;
    // Channels truncated toward zero and cut to their low byte.
    HardwareColor ToHardwareColor() const;
    bool IsHardwareColorNotNull() const;
    bool IsClampNeeded() const;
    void Clamp();

    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const { return !(*this == other); }
    Color operator+(const Color& other) const;
    Color operator-(const Color& other) const;
    Color operator*(float factor) const;
    Color operator/(float divisor) const;

    float alpha = 0;
    float red = 0;
    float green = 0;
    float blue = 0;
};

// Each channel drawn with random(float, float) between a's and b's, in the order blue, green, red, alpha.
Color random(const Color& a, const Color& b);

} // namespace Kavo
