/*
 * Converts colours between four float channels and a packed 32-bit value with alpha in the top
 * byte, then red, green and blue, and does channel arithmetic on them. The packed and model
 * constructors both go through SetHardwareColor, while the arithmetic operators return new colours
 * without clamping. A result may therefore leave 0..255, and the caller has to call Clamp before
 * packing where that matters.
 */
#include "Kavo/application/Color.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/resources/Model.h"

#include <cmath>

namespace Kavo
{

// The arguments run alpha, red, green, blue, so the leading 255 makes a constant opaque.
const Color Color::Black(255, 0, 0, 0);
const Color Color::White(255, 255, 255, 255);
const Color Color::Red(255, 255, 0, 0);
const Color Color::Green(255, 0, 255, 0);
const Color Color::Blue(255, 0, 0, 255);
const Color Color::Yellow(255, 255, 255, 0);
const Color Color::Cyan(255, 0, 255, 255);
const Color Color::Magenta(255, 255, 0, 255);
const Color Color::Gray(255, 128, 128, 128);
const Color Color::LightGray(255, 192, 192, 192);
const Color Color::Transparent(0, 0, 0, 0);

namespace
{

std::uint32_t ChannelByte(std::uint32_t packed, int shift) { return (packed >> shift) & 0xFF; }

} // namespace

Color::Color() = default;

Color::Color(float alpha, float red, float green, float blue) : alpha(alpha), red(red), green(green), blue(blue) {}

Color::Color(std::uint32_t packed) { SetHardwareColor(packed); }

Color::Color(const std::string& modelPath) : DataDriven(modelPath)
{
    Model& model = GetModel();
    // The packed value sets all four channels first and then serves as the default for each
    // separate one. With "Color" 0xFF804020 and "Red" 10, the result is alpha 255, red 10, green
    // 64, blue 32.
    SetHardwareColor(model.GetDefaultedValue<std::uint32_t>("Color", 0).Get());
    alpha = model.GetInheritedFloat("Alpha", alpha);
    red = model.GetInheritedFloat("Red", red);
    green = model.GetInheritedFloat("Green", green);
    blue = model.GetInheritedFloat("Blue", blue);
}

Color::Color(const Color& other)
    : DataDriven(), alpha(other.alpha), red(other.red), green(other.green), blue(other.blue)
{
}

Color& Color::operator=(const Color& other)
{
    alpha = other.alpha;
    red = other.red;
    green = other.green;
    blue = other.blue;
    return *this;
}

void Color::SetHardwareColor(std::uint32_t packed)
{
    alpha = static_cast<float>(ChannelByte(packed, 24));
    red = static_cast<float>(ChannelByte(packed, 16));
    green = static_cast<float>(ChannelByte(packed, 8));
    blue = static_cast<float>(ChannelByte(packed, 0));
}

std::uint32_t Color::GetHardwareColor() const
{
    std::uint32_t packed = static_cast<std::uint32_t>(TruncateToInt(alpha));
    // Multiplying by 256 moves the earlier channels up one byte. Alpha 10 with red 256 gives 10 *
    // 256 + 256 = 11 * 256, so the alpha byte reads 11 and the red byte 0.
    packed = packed * 256 + static_cast<std::uint32_t>(TruncateToInt(red));
    packed = packed * 256 + static_cast<std::uint32_t>(TruncateToInt(green));
    return packed * 256 + static_cast<std::uint32_t>(TruncateToInt(blue));
}

HardwareColor Color::ToHardwareColor() const
{
    // The mask wraps a channel instead of limiting it: 256 becomes 0 and -1 becomes 255.
    auto low = [](float channel) { return static_cast<std::uint8_t>(TruncateToInt(channel) & 0xFF); };
    return HardwareColor(low(red), low(green), low(blue), low(alpha));
}

bool Color::IsHardwareColorNotNull() const
{
    // The comparison is strict, so a colour whose channels all lie within -1..1 counts as null.
    return std::fabs(alpha) > 1.0f || std::fabs(red) > 1.0f || std::fabs(green) > 1.0f || std::fabs(blue) > 1.0f;
}

bool Color::IsClampNeeded() const
{
    for (float channel : {alpha, red, green, blue})
        if (channel < 0 || channel > 255)
            return true;
    return false;
}

void Color::Clamp()
{
    for (float* channel : {&alpha, &red, &green, &blue})
    {
        if (*channel < 0)
            *channel = 0;
        else if (*channel > 255)
            *channel = 255;
    }
}

bool Color::operator==(const Color& other) const
{
    return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
}

Color Color::operator+(const Color& other) const
{
    return Color(alpha + other.alpha, red + other.red, green + other.green, blue + other.blue);
}

Color Color::operator-(const Color& other) const
{
    return Color(alpha - other.alpha, red - other.red, green - other.green, blue - other.blue);
}

Color Color::operator*(float factor) const { return Color(alpha * factor, red * factor, green * factor, blue * factor); }

Color Color::operator/(float divisor) const
{
    return Color(alpha / divisor, red / divisor, green / divisor, blue / divisor);
}

Color random(const Color& a, const Color& b)
{
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order.
    float blue = random(a.blue, b.blue);
    float green = random(a.green, b.green);
    float red = random(a.red, b.red);
    float alpha = random(a.alpha, b.alpha);
    return Color(alpha, red, green, blue);
}

} // namespace Kavo
