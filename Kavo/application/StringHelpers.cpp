/*
 * Converts text between UTF-8 and wide characters and between text and numbers. The decoder and
 * encoder replace bad input and go on, while the float parser refuses a text unless all of it is a
 * plain decimal number. The two floating-point ToString overloads share FormatFloat, and
 * from_string_to_number wraps TryStringToNumber, which relies on ParsePlainFloat. No state is kept
 * between calls.
 */
#include "Kavo/application/StringHelpers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Kavo
{

namespace
{

// Stands in for bad input in both directions; WideToUtf8 writes it as the bytes EF BF BD.
const wchar_t replacementCharacter = 0xFFFD;

// Length of the sequence a lead byte announces, or 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start two-byte forms of codes below 0x80, so they are refused here and
    // Utf8ToWide needs no overlong test for length 2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // Reached by stray continuation bytes (80 to BF), by C0 and C1, and by F5 and above, which
    // would lead past 0x10FFFF.
    return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Turns "1e-07" into "1e-007": the engine's files carry three exponent digits.
std::string PadExponent(std::string text)
{
    std::string::size_type e = text.find_first_of("eE");
    // Text without an exponent, "inf" and "nan" included, passes unchanged.
    if (e == std::string::npos || e + 1 >= text.size())
        return text;
    std::string::size_type digits = e + 1;
    if (text[digits] == '+' || text[digits] == '-')
        ++digits;
    std::size_t count = text.size() - digits;
    // For "1e-07" digits is 3 and count is 2, so one zero goes in after the sign. Exponents that
    // already have three digits stay as they are.
    if (count < 3)
        text.insert(digits, 3 - count, '0');
    return text;
}

template <typename Float> std::string FormatFloat(Float value)
{
    std::ostringstream stream;
    stream << value;
    return PadExponent(stream.str());
}

// Decimal forms only: strtof would also take "inf", "nan" and hexadecimal floats. A text beyond
// the float range is no number either: strtof turns it into an infinity, or into zero when it is
// too small for even the smallest float.
bool ParsePlainFloat(const std::string& text, float& value)
{
    // The character filter also refuses spaces, which strtof would skip at the front.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // make a plain "0" look like an underflow.
    errno = 0;
    float parsed = std::strtof(begin, &end);
    const bool underflowed = errno == ERANGE && parsed == 0.0f;
    // The end test refuses partly read texts such as "1e" or "1-2". A tiny result that is not zero
    // is accepted even if ERANGE was set.
    if (end != begin + text.size() || !std::isfinite(parsed) || underflowed)
        return false;
    value = parsed;
    return true;
}

} // namespace

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = SequenceLength(lead);
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (length == 0 || i + length > text.size())
        {
            result.push_back(replacementCharacter);
            // Only one byte is skipped, so decoding resumes at the very next byte and a valid
            // character after a broken lead is not lost.
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
        // E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k)
        {
            unsigned char byte = static_cast<unsigned char>(text[i + k]);
            if (!IsContinuation(byte))
            {
                valid = false;
                break;
            }
            code = (code << 6) | (byte & 0x3F);
        }
        // Refuses codes written with more bytes than they need: E0 80 80 would give 0, and F0 8F
        // BF BF would give 0xFFFF.
        bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (!valid || overlong || surrogate || code > 0x10FFFF)
        {
            result.push_back(replacementCharacter);
            ++i;
            continue;
        }
        result.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return result;
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string result;
    result.reserve(text.size());
    for (wchar_t wide : text)
    {
        std::uint32_t code = static_cast<std::uint32_t>(wide);
        // Surrogates and values past the last code point have no UTF-8 form. A negative wchar_t
        // turns into a large unsigned value and is caught here too.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = replacementCharacter;
        if (code < 0x80)
            result.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            // The lead byte carries the top bits and each following byte six more: 0xE9 becomes C3
            // A9.
            result.push_back(static_cast<char>(0xC0 | (code >> 6)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            result.push_back(static_cast<char>(0xE0 | (code >> 12)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            result.push_back(static_cast<char>(0xF0 | (code >> 18)));
            result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return result;
}

std::wstring WidenString(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended where char
    // is signed.
    for (char c : text)
        result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return result;
}

std::string ToString(float value) { return FormatFloat(value); }

std::string ToString(double value) { return FormatFloat(value); }

std::string ToHexString(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result = "0x";
    // Starts at the highest four bits and keeps leading zeros, so 255 gives "0x000000FF".
    for (int shift = 28; shift >= 0; shift -= 4)
        result.push_back(digits[(value >> shift) & 0xF]);
    return result;
}

std::uint32_t HexStringToInt(const std::string& text)
{
    std::size_t start = text.compare(0, 2, "0x") == 0 ? 2 : 0;
    std::uint32_t result = 0;
    for (std::size_t i = start; i < text.size(); ++i)
    {
        char c = text[i];
        // A character that is no hexadecimal digit keeps this value and counts as 15.
        std::uint32_t digit = 15;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        // The shift drops the oldest digit once eight are held: "123456789" leaves 0x23456789. An
        // empty text gives 0.
        result = (result << 4) + digit;
    }
    return result;
}

bool TryStringToNumber(const std::string& text, float& value)
{
    std::string::size_type d = text.find('d');
    // The first "d" has to be the last character. In "1d2" it is not, so the text goes to
    // ParsePlainFloat, which refuses the letter; a lone "d" leaves an empty number and fails too.
    if (d != std::string::npos && d + 1 == text.size())
    {
        float degrees = 0;
        if (!ParsePlainFloat(text.substr(0, d), degrees))
            return false;
        // Radians per degree: "180d" gives about 3.14159.
        value = degrees * 0.017453292f;
        return true;
    }
    return ParsePlainFloat(text, value);
}

float from_string_to_number(const std::string& text)
{
    float value = 0;
    if (!TryStringToNumber(text, value))
        throw std::invalid_argument("bad lexical cast: source type value could not be interpreted as target");
    return value;
}

} // namespace Kavo
