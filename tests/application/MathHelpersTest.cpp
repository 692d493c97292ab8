/*
 * Pins down the numeric helpers by exact results: random draws, rounding, powers of two, clamping,
 * checked conversion to int, splines and the constants scripts see. The random tests work because
 * a draw from state 0 is fully predictable, and they read the state back to see whether a draw
 * took place. Rejected input is followed through LogCapture, which counts the error rows.
 */
#include "Kavo/application/Log2Table.h"
#include "Kavo/application/MathHelpers.h"

#include "LuaTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace Kavo;

namespace
{

const int intMax = std::numeric_limits<int>::max();
const int intMin = std::numeric_limits<int>::min();
const float infinite = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

// The generator state is shared between draws and outlives a test, so it is reset before each one;
// a test that needs the first draw again sets it anew.
class RandomFromStateZero : public ::testing::Test
{
protected:
    void SetUp() override { SetRandomState(0); }
};

} // namespace

TEST_F(RandomFromStateZero, DrawsFollowTheGeneratorFormula)
{
    // From state 0 the draw is 2531011 ^ 77 = 2530958. The span 1 to 6 has 6 values, 2530958 % 6
    // is 2, and 1 + 2 gives 3.
    EXPECT_EQ(random_int(1, 6), 3);
    EXPECT_EQ(GetRandomState(), 2531011u);

    SetRandomState(0);
    // The high half of the new state is 2531011 >> 16 = 38, and 38 / 65535 is the expected
    // fraction.
    EXPECT_EQ(Kavo::random(0, 1), 0.00057984283f);

    SetRandomState(0);
    EXPECT_FALSE(random_bool()); // 2531011 ^ 77 is even
    EXPECT_EQ(GetRandomState(), 2531011u);

    // A state whose successor is 0xFFFF0000 gives the largest draw, exactly the upper end.
    SetRandomState(0x701bf641u);
    EXPECT_EQ(Kavo::random(0, 1), 1.0f);
}

TEST_F(RandomFromStateZero, DegenerateSpansStillAdvanceTheState)
{
    // {1, 0} and {intMin, intMax} both give b - a + 1 == 0 in 32 bits, yet the first must return a
    // and the second a plus the whole draw 2530958. The state advances for every row, so the
    // numbers that follow do not depend on the limits.
    struct Case
    {
        int a;
        int b;
        int result;
    } cases[] = {
        {5, 5, 5},
        {6, 1, 6},                     // reversed span
        {1, 0, 1},                     // b - a + 1 == 0
        {intMax, intMin, intMax},      // reversed, span wraps to 2
        {intMin, intMax, intMin + 2530958}, // the whole int range
    };
    for (const Case& c : cases)
    {
        SetRandomState(0);
        EXPECT_EQ(random_int(c.a, c.b), c.result) << c.a << ", " << c.b;
        EXPECT_EQ(GetRandomState(), 2531011u) << c.a << ", " << c.b;
    }
    SetRandomState(0);
    EXPECT_EQ(Kavo::random(3, 3), 3.0f);
    EXPECT_EQ(GetRandomState(), 2531011u);
}

TEST_F(RandomFromStateZero, DrawsCoverTheWholeRange)
{
    bool seen[7] = {};
    for (int i = 0; i < 1000; ++i)
    {
        int draw = random_int(-3, 3);
        // The asserts end the test before an out-of-range draw could index outside seen; draw + 3
        // maps -3..3 to 0..6.
        ASSERT_GE(draw, -3);
        ASSERT_LE(draw, 3);
        seen[draw + 3] = true;
    }
    for (bool hit : seen)
        EXPECT_TRUE(hit);
    for (int i = 0; i < 1000; ++i)
    {
        float draw = Kavo::random(-2, 5);
        ASSERT_GE(draw, -2.0f);
        ASSERT_LE(draw, 5.0f);
    }
}

TEST_F(RandomFromStateZero, BoolWithProbability)
{
    // From state 0, random_int(0, 100) draws 100.
    struct Case
    {
        float p;
        bool result;
        std::uint32_t stateAfter;
    } cases[] = {
        {1.0f, true, 0}, {0.99f, false, 2531011}, {1.01f, true, 2531011},
        {0, false, 2531011}, {-1, false, 2531011},
    };
    // Exactly 1 returns true without a draw, so the state stays 0. The other rows do draw: 100 is
    // too high for 0.99 and low enough for 1.01.
    for (const Case& c : cases)
    {
        SetRandomState(0);
        EXPECT_EQ(random_bool(c.p), c.result) << c.p;
        EXPECT_EQ(GetRandomState(), c.stateAfter) << c.p;
    }
}

TEST(MathHelpers, RoundGoesHalfAwayFromZero)
{
    struct Case
    {
        float x;
        float rounded;
    } cases[] = {
        {2.5f, 3},          {-2.5f, -3},        {2.4999f, 2},     {-0.5f, -1},    {0, 0},
        {0.4f, 0},          {-1.5f, -2},        {-1.4f, -1},      {3e9f, 3e9f},   {-3e9f, -3e9f},
        {infinite, infinite}, {-infinite, -infinite},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kavo::round(c.x), c.rounded) << c.x;
    // -0.0f == 0.0f holds and NaN equals nothing, so the table's comparison could not check
    // either; hence signbit and isnan.
    EXPECT_TRUE(std::signbit(Kavo::round(-0.0f)));
    EXPECT_TRUE(std::isnan(Kavo::round(notANumber)));
}

TEST(MathHelpers, AngleConversion)
{
    EXPECT_EQ(degree_to_radians(180), 3.1415927f);
    EXPECT_EQ(degree_to_radians(0), 0.0f);
    EXPECT_EQ(radians_to_degree(3.1415927f), 180.0f);
    EXPECT_NEAR(radians_to_degree(degree_to_radians(45)), 45.0f, 1e-5);
}

TEST(MathHelpers, PowersOfTwo)
{
    // 0.5 is a power of two in mathematics but is refused here, like the other listed values below
    // 1, while infinity is accepted.
    struct FloatCase
    {
        float x;
        bool power;
    } floats[] = {
        {1, true},   {2, true},    {1024, true},  {std::ldexp(1.0f, 127), true}, {infinite, true},
        {0.5f, false}, {0, false}, {3, false},    {-2, false},   {-infinite, false},
        {notANumber, false}, {std::numeric_limits<float>::max(), false},
        {std::numeric_limits<float>::denorm_min(), false},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(is_power_of_2(c.x), c.power) << c.x;

    struct LogCase
    {
        int n;
        int log;
    } logs[] = {
        {8, 3}, {1, 0}, {12, -1}, {1 << 30, 30}, {0, -1}, {-8, -1}, {intMin, -1}, {intMax, -1},
    };
    for (const LogCase& c : logs)
        EXPECT_EQ(get_log_2(c.n), c.log) << c.n;

    // 12 lies midway between 8 and 16 and goes up; 11 goes down to 8. The sign is dropped, so -12
    // gives 16, and 0 gives 1.
    struct ClosestCase
    {
        int n;
        int power;
    } closest[] = {
        {11, 8},  {12, 16}, {3, 4},   {5, 4},  {-12, 16}, {1, 1}, {0, 1}, {2, 2},
        {1 << 30, 1 << 30}, {intMax, intMax}, {intMin, intMax}, // 2^31 saturates
    };
    for (const ClosestCase& c : closest)
        EXPECT_EQ(get_closest_power_of_two(c.n), c.power) << c.n;
}

TEST(MathHelpers, ClosestAndClamp)
{
    EXPECT_EQ(get_closest(5, 3, 7), 7); // a tie gives c
    EXPECT_EQ(get_closest(5, 4, 7), 4);
    // The distance from intMin to 0 is 2^31, one more than an int can hold, so a plain int
    // difference would overflow.
    EXPECT_EQ(get_closest(intMin, intMax, 0), 0);
    EXPECT_EQ(get_closest(intMax, intMin, 0), 0);

    EXPECT_EQ(Kavo::clamp(-1, 0, 10), 0.0f);
    EXPECT_EQ(Kavo::clamp(11, 0, 10), 10.0f);
    EXPECT_EQ(Kavo::clamp(5, 0, 10), 5.0f);
    EXPECT_TRUE(std::isnan(Kavo::clamp(notANumber, 0, 10)));
}

TEST(MathHelpers, CheckedConversionTakesWholeNumbersInRangeAndReportsTheRest)
{
    // The range applies to the truncated value: 10.99 passes a limit of 10, -0.5 passes 0 and
    // -2147483648.9 becomes intMin, while 11 and -1 are refused.
    struct Case
    {
        double value;
        int lowest;
        int highest;
        bool accepted;
        int result; // truncated, or the fallback 7
    };
    const Case cases[] = {
        {2.9, 0, 10, true, 2},
        {-2.9, -10, 10, true, -2},
        {10.99, 0, 10, true, 10},
        {-0.5, 0, 10, true, 0},
        {11, 0, 10, false, 7},
        {-1, 0, 10, false, 7},
        {2147483647.0, intMin, intMax, true, intMax},
        {-2147483648.9, intMin, intMax, true, intMin},
        {2147483648.0, intMin, intMax, false, 7},
        {-2147483649.0, intMin, intMax, false, 7},
        {1e30, intMin, intMax, false, 7},
        {-1e300, intMin, intMax, false, 7},
        {infinite, intMin, intMax, false, 7},
        {notANumber, intMin, intMax, false, 7},
    };
    for (const Case& c : cases)
    {
        KavoTest::LogCapture log;
        EXPECT_EQ(c.accepted, IsIntInRange(c.value, c.lowest, c.highest)) << c.value;
        EXPECT_EQ(c.result, CheckedToInt(c.value, c.lowest, c.highest, 7, "Test key")) << c.value;
        // Starts at the fallback 7, so a refused value must leave it untouched.
        int result = 7;
        EXPECT_EQ(c.accepted, TryCheckedToInt(c.value, c.lowest, c.highest, result, "Test key")) << c.value;
        EXPECT_EQ(c.result, result) << c.value;
        // Two rows for three calls: the range query is silent and the two conversions report once
        // each.
        EXPECT_EQ(c.accepted ? 0u : 2u, log.ErrorCount()) << c.value;
        if (!c.accepted)
            EXPECT_TRUE(log.Contains("Test key: ")) << c.value;
    }
}

TEST(MathHelpers, SplineRunsFromFirstToThirdPoint)
{
    const Vector p0(0, 0), p1(8, 0), p2(0, 16), p3(8, 8);
    std::vector<Vector> line = CreateSpline(p0, p1, p2, p3, 1);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0], p0);
    EXPECT_EQ(line[1], p2);

    std::vector<Vector> halves = CreateSpline(p0, p1, p2, p3, 2);
    ASSERT_EQ(halves.size(), 3u);
    EXPECT_EQ(halves[0], p0);
    // p0 and p2 are the ends, p1 and p3 the control points, weighted 1, 3, 3, 1: x = (3*8 + 3*8) /
    // 8 = 6 and y = (3*8 + 16) / 8 = 5.
    EXPECT_EQ(halves[1], (p0 + 3 * p1 + 3 * p3 + p2) / 8); // (6, 5)
    EXPECT_EQ(halves[1], Vector(6, 5));
    EXPECT_EQ(halves[2], p2);

    std::vector<Vector> finest = CreateSpline(p0, p1, p2, p3, maxSplineSegments);
    ASSERT_EQ(finest.size(), maxSplineSegments + 1);
    EXPECT_EQ(finest.back(), p2);
}

TEST(MathHelpers, SplineRefusesCountsItCannotSample)
{
    const Vector p(1, 1);
    // 4294967295 + 1 points would wrap to 0, and -5 cast to unsigned becomes 4294967291, a huge
    // count rather than a negative one.
    for (unsigned segments : {0u, maxSplineSegments + 1, 4294967295u, static_cast<unsigned>(-5)})
    {
        KavoTest::LogCapture log;
        EXPECT_TRUE(CreateSpline(p, p, p, p, segments).empty()) << segments;
        EXPECT_EQ(log.ErrorCount(), 1u) << segments;
    }
}

TEST(MathHelpers, ScriptsSeeTheNumberConstantsInSinglePrecision)
{
    const struct
    {
        const char* name;
        float value;
    } constants[] = {{"M_PI", 3.1415927f},        {"M_TWO_PI", 6.2831855f},     {"M_PI_OVER_2", 1.5707964f},
                     {"M_PI_OVER_4", 0.7853982f},  {"M_1_OVER_PI", 0.31830987f}, {"M_2_OVER_PI", 0.63661975f},
                     {"RADIAN", 0.017453292f}};
    // Lua numbers are doubles, so the float arrives widened with its rounding included; that is
    // why M_PI differs from math.pi.
    for (const auto& constant : constants)
        EXPECT_EQ(KavoTest::Eval<double>(constant.name), static_cast<double>(constant.value)) << constant.name;
    EXPECT_FALSE(KavoTest::Eval<bool>("M_PI == math.pi"));
}

TEST(MathHelpers, MathIsOneProcessWideInstance)
{
    Math& math = get_math();
    EXPECT_EQ(&math, &get_math());
    EXPECT_EQ(math.GetLog2Table().Get(4), 2);
}
