/*
 * Converts floating-point numbers to int with defined results for every input, draws pseudo-random
 * numbers, and offers rounding, power-of-two and spline helpers. The random functions all advance
 * one shared state, so the sequence depends on the order of calls and can be replayed by setting
 * the state again. The checked conversions write refused values to the log, as CreateSpline does
 * with a bad segment count.
 */
#include "Kavo/application/MathHelpers.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/Log2Table.h"
#include "Kavo/application/StringHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace Kavo
{

namespace
{

const float inverse65535 = 0.000015259022f;
const float pi = 3.1415927f;

// A function-local static, so a draw made while another file's statics are initialized still finds
// a seeded state.
std::uint32_t& RandomState()
{
    static std::uint32_t state = static_cast<std::uint32_t>(std::time(nullptr));
    return state;
}

// Seeds the state before main runs, as the generator's users expect.
const std::uint32_t initialRandomState = RandomState();

// The low bits of this kind of generator repeat with short periods, so higher bits are folded into
// them. The stored state stays unmixed.
std::uint32_t NextMixedState()
{
    std::uint32_t state = NextRandomState();
    return state ^ (state >> 15);
}

template <typename Float> std::int32_t SaturatingTruncate(Float value)
{
    // The lowest int is a power of two and exact in float, while the highest would round up; the
    // upper bound is therefore tested as -lowest. Casting a value out of range would be undefined.
    const Float lowest = static_cast<Float>(std::numeric_limits<std::int32_t>::min());
    if (std::isnan(value))
        return 0;
    if (value >= -lowest)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= lowest - 1)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// A cubic Bezier curve from p0 to p2, with p1 and p3 as its control points: mind the order. At t =
// 0.5 the weights are 0.125 for p0 and p2, and 0.375 for p1 and p3.
Vector SplinePoint(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3, float t)
{
    float u = 1 - t;
    float w0 = std::pow(u, 3.0f);
    float w1 = 3 * t * u * u;
    float w3 = 3 * t * t * u;
    float w2 = std::pow(t, 3.0f);
    return w1 * p1 + w0 * p0 + w3 * p3 + w2 * p2;
}

} // namespace

std::int32_t TruncateToInt(float value) { return SaturatingTruncate(value); }

std::int32_t TruncateToInt(double value) { return SaturatingTruncate(value); }

bool IsIntInRange(double value, int lowest, int highest)
{
    if (!std::isfinite(value))
        return false;
    // The fraction is dropped before the test, so 3.9 passes for a highest of 3, and -0.5 for a
    // lowest of 0.
    const double truncated = std::trunc(value);
    return truncated >= double(lowest) && truncated <= double(highest);
}

namespace
{

std::string DescribeRefusal(double value, int lowest, int highest, const std::string& what)
{
    char number[32];
    std::snprintf(number, sizeof(number), "%.9g", value);
    return what + ": " + number + " is not a whole number from " + std::to_string(lowest) + " to " +
           std::to_string(highest);
}

} // namespace

int CheckedToInt(double value, int lowest, int highest, int fallback, const std::string& what)
{
    if (IsIntInRange(value, lowest, highest))
        return int(std::trunc(value));
    GetLog()->WriteError(DescribeRefusal(value, lowest, highest, what) + "; " + std::to_string(fallback) +
                         " is used");
    // The fallback is returned as given, without a range check.
    return fallback;
}

bool TryCheckedToInt(double value, int lowest, int highest, int& result, const std::string& what)
{
    if (IsIntInRange(value, lowest, highest))
    {
        result = int(std::trunc(value));
        return true;
    }
    // The caller's result keeps its old value on this path.
    GetLog()->WriteError(DescribeRefusal(value, lowest, highest, what) + "; it is refused");
    return false;
}

void SetRandomState(std::uint32_t state) { RandomState() = state; }

std::uint32_t GetRandomState() { return RandomState(); }

std::uint32_t NextRandomState()
{
    std::uint32_t& state = RandomState();
    state = state * 214013u + 2531011u;
    return state;
}

float random(float a, float b)
{
    // The upper 16 bits give 0 to 65535, so both ends can be drawn: 0 gives a, and 65535 gives b
    // up to rounding.
    float draw = static_cast<float>(NextRandomState() >> 16);
    return a + draw * inverse65535 * (b - a);
}

int random_int(int a, int b)
{
    // Drawn before the range is checked, so the state advances even when a > b.
    std::uint32_t mixed = NextMixedState();
    if (a > b)
        return a;
    // Unsigned arithmetic wraps where int would overflow; the full int range wraps to a span of 0
    // and takes the mixed value whole. For a = -2 and b = 3 the span is 6, and a mixed value of 10
    // gives offset 4, hence 2.
    std::uint32_t span = static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a) + 1;
    std::uint32_t offset = span == 0 ? mixed : mixed % span;
    return static_cast<int>(static_cast<std::uint32_t>(a) + offset);
}

bool random_bool() { return (NextMixedState() & 1) != 0; }

bool random_bool(float p)
{
    // Without this, a draw of 100 would fail the strict comparison below. No number is drawn here,
    // so the state stays put.
    if (p == 1.0f)
        return true;
    return p * 100 > static_cast<float>(random_int(0, 100));
}

float round(float x)
{
    if (x == 0 || std::isnan(x))
        return x;
    double value = x;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Beyond the int range the truncation
    // saturates, but such floats are already whole, so floor and ceil agree.
    float fraction = x - static_cast<float>(TruncateToInt(x));
    if (x > 0)
        return static_cast<float>(fraction < 0.5f ? std::floor(value) : std::ceil(value));
    return static_cast<float>(fraction <= -0.5f ? std::floor(value) : std::ceil(value));
}

float degree_to_radians(float x) { return x * pi / 180; }

float radians_to_degree(float x) { return x * 180 / pi; }

bool is_power_of_2(float x)
{
    if (std::isinf(x))
        return x > 0;
    int exponent = 0;
    float mantissa = std::frexp(x, &exponent);
    // frexp gives a mantissa from 0.5 up to 1, and exactly 0.5 for powers of two. As 1 is 0.5 *
    // 2^1, the exponent test turns away 0.5 and smaller powers.
    return mantissa == 0.5f && exponent >= 1;
}

int get_log_2(int n)
{
    // Zero has no set bit, so the loop below would never end on it.
    if (n <= 0)
        return -1;
    int exponent = 0;
    while ((n & 1) == 0)
    {
        n >>= 1;
        ++exponent;
    }
    // 8 shifts down to 1 and gives 3; 12 stops at 3 and gives -1.
    return n == 1 ? exponent : -1;
}

int get_closest_power_of_two(int n)
{
    if (n == 0)
        return 1;
    double exponent = std::log(std::fabs(static_cast<double>(n))) / std::log(2.0);
    double lower = std::floor(exponent);
    // Nearest by exponent, not by distance: 23 has exponent 4.52 and gives 32, though 16 is
    // closer. The sign of n is ignored.
    double chosen = exponent - lower < 0.5 ? lower : lower + 1;
    return TruncateToInt(std::pow(2.0, chosen));
}

int get_closest(int a, int b, int c)
{
    // In 64 bits so that distances across the whole int range do not overflow.
    std::int64_t toB = std::llabs(static_cast<std::int64_t>(a) - b);
    std::int64_t toC = std::llabs(static_cast<std::int64_t>(a) - c);
    // A tie goes to c.
    return toB < toC ? b : c;
}

float clamp(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

std::vector<Vector> CreateSpline(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3,
                                 unsigned segments)
{
    std::vector<Vector> points;
    if (segments == 0 || segments > maxSplineSegments)
    {
        GetLog()->WriteError("CreateSpline: segment count " + ToString(segments) + " is outside 1.." +
                             ToString(maxSplineSegments));
        return points;
    }
    // Both ends are included: 4 segments give 5 points, at t = 0, 0.25, 0.5, 0.75 and 1.
    points.reserve(segments + 1);
    for (unsigned i = 0; i <= segments; ++i)
        points.push_back(SplinePoint(p0, p1, p2, p3, static_cast<float>(i) / static_cast<float>(segments)));
    return points;
}

Math& get_math()
{
    static Math math;
    return math;
}

} // namespace Kavo
