/*
 * Checks the conversions between text and numbers, hex and wide strings, mostly with tables of
 * input and expected result. The cases fix the exact output format and the treatment of bad input,
 * which differs by function: some report failure, some throw and some substitute characters.
 */
#include "Kavo/application/StringHelpers.h"

#include <gtest/gtest.h>

using namespace Kavo;

TEST(StringHelpers, FloatTextUsesThreeExponentDigits)
{
    // Six significant digits are kept, so 1234567 becomes 1.23457e+006, and the exponent is padded
    // to three digits on every platform.
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"}, {2048.0f, "2048"}, {1e-7f, "1e-007"}, {1234567.0f, "1.23457e+006"},
        {-0.25f, "-0.25"}, {1e20f, "1e+020"}, {0.0f, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToString(c.value), c.text) << c.value;
    EXPECT_EQ(ToString(42), "42");
}

TEST(StringHelpers, NumberTextReadsTwoOrThreeExponentDigitsAndDegrees)
{
    // A trailing d means degrees: 90d is 90 * pi / 180 = 1.5707964. 1e-50 is refused because it
    // would underflow to zero, while 1e-40 still fits as a denormal float.
    struct Case
    {
        const char* text;
        bool ok;
        float value;
    } cases[] = {
        {"0.25", true, 0.25f},     {"1e-007", true, 1e-7f},   {"1e-07", true, 1e-7f},
        {"90d", true, 1.5707964f}, {"180d", true, 3.1415927f}, {"-45d", true, -0.7853982f},
        {"1d5", false, 0},         {"10px", false, 0},        {"", false, 0},
        {"d", false, 0},           {"xd", false, 0},          {" 5", false, 0},
        // Beyond the float range, not finite, or not decimal: no number.
        {"1e39", false, 0},        {"-1e39", false, 0},       {"1e39d", false, 0},
        {"1e-50", false, 0},       {"inf", false, 0},         {"-INF", false, 0},
        {"infinity", false, 0},    {"nan", false, 0},         {"0x1p3", false, 0},
        {"0x10", false, 0},        {"3.4e38", true, 3.4e38f}, {"1e-40", true, 1e-40f},
        {"-0", true, -0.0f},       {"+2", true, 2.0f},
    };
    for (const Case& c : cases)
    {
        // The marker -99 shows that a failed conversion leaves the caller's variable untouched.
        float value = -99;
        EXPECT_EQ(TryStringToNumber(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99.0f) << c.text;
    }
    for (const char* text : {"10px", "1e39", "inf", "nan", "0x1p3"})
        EXPECT_THROW(from_string_to_number(text), std::invalid_argument) << text;
}

TEST(StringHelpers, HexTextRoundTrips)
{
    EXPECT_EQ(ToHexString(255), "0x000000FF");
    EXPECT_EQ(HexStringToInt("0x000000FF"), 255u);
    EXPECT_EQ(HexStringToInt("FF"), 255u);
    EXPECT_EQ(HexStringToInt("0xFFF"), 4095u);
    EXPECT_EQ(HexStringToInt(ToHexString(0xDEADBEEF)), 0xDEADBEEFu);
    // Digits beyond 32 bits push the upper ones out: 0x1122334455 keeps only 0x22334455.
    EXPECT_EQ(HexStringToInt("0x1122334455"), 0x22334455u);
}

TEST(StringHelpers, Utf8ConversionNeverThrowsAndReplacesBadBytes)
{
    EXPECT_EQ(Utf8ToWide("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::wstring(L"a\u00e9\u20ac\U0001F600"));
    EXPECT_EQ(WideToUtf8(L"a\u00e9\u20ac\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The literal is split because a hex escape takes as many hex digits as follow, and b is one.
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), std::wstring(L"a\uFFFDb"));
    EXPECT_EQ(Utf8ToWide("\xE2\x82"), std::wstring(L"\uFFFD\uFFFD"));   // truncated sequence
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), std::wstring(L"\uFFFD\uFFFD"));   // overlong
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), std::wstring(L"\uFFFD\uFFFD\uFFFD")); // surrogate
    // WidenString does not decode UTF-8: byte 0xE9 becomes the character 0xE9, without sign
    // extension.
    EXPECT_EQ(WidenString("\xE9"), std::wstring(1, wchar_t(0xE9)));
}
