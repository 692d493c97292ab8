#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

namespace Kavo
{

// UTF-8 <-> wide text. wchar_t holds one whole code point; invalid UTF-8 becomes U+FFFD.
// Neither conversion throws.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// Every byte becomes one wide character of the same value (no decoding).
std::wstring WidenString(const std::string& text);

// Default stream formatting (six significant digits) with the three-digit exponent of the
// engine's files: 0.5 -> "0.5", 1e-7 -> "1e-007", 1234567 -> "1.23457e+006".
std::string ToString(float value);
std::string ToString(double value);

template <typename Integer, typename = std::enable_if_t<std::is_integral<Integer>::value>>
std::string ToString(Integer value)
{
    if constexpr (std::is_same<Integer, bool>::value)
        return value ? "1" : "0";
    else
        return std::to_string(value);
}

// "0x" followed by eight upper-case hexadecimal digits.
std::string ToHexString(std::uint32_t value);

// Reads hexadecimal digits after an optional "0x"; only the last eight digits remain.
std::uint32_t HexStringToInt(const std::string& text);

// Reads a float as data records write it: "0.25", "1e-007", "1e-07", or degrees with a final "d"
// ("90d" -> 1.5707964 radians). Returns false, leaving value untouched, when the text is not a
// decimal number within the float range ("1e39", "inf", "nan" and "0x1p3" are not).
bool TryStringToNumber(const std::string& text, float& value);

// As TryStringToNumber, but throws std::invalid_argument when the text is not a number
// (the Lua function of this name turns that into a script error).
float from_string_to_number(const std::string& text);

} // namespace Kavo
