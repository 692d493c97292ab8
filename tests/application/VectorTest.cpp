/*
 * Pins down the float behaviour of Vector and its relatives Anchor and Segment to the last bit.
 * Most results go through SameVector, which compares bit patterns, because the sign of zero and
 * the handling of NaN are part of what is checked. Ordinary EXPECT_EQ is used where the equality
 * operator itself is tested or where the sign of zero does not matter. A change in the order of
 * float operations can therefore fail a test even if the result looks the same when printed.
 */
#include "Kavo/application/Anchor.h"
#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/Scale.h"
#include "Kavo/application/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

using namespace Kavo;

namespace
{

// Non-finite inputs for the rounding, truncation and normalising cases.
const float infinite = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

// Exact comparison that also accepts NaN where NaN is expected and tells -0 from 0.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult SameVector(const Vector& actual, const Vector& expected)
{
    // The operator == would call -0 and 0 equal and NaN unequal to itself, so the bits are
    // compared instead.
    if (SameBits(actual.x, expected.x) && SameBits(actual.y, expected.y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of ("
                                         << expected.x << ", " << expected.y << ")";
}

} // namespace

TEST(Vector, ArithmeticKeepsFloatRules)
{
    // Negation flips the sign bit, so 0 becomes -0; computing 0 - x would give +0.
    EXPECT_TRUE(SameVector(-Vector(0, 1), Vector(-0.0f, -1)));
    EXPECT_TRUE(SameVector(Vector(1, 2) + Vector(3, 4), Vector(4, 6)));
    EXPECT_TRUE(SameVector(Vector(1, 2) - Vector(3, 5), Vector(-2, -3)));
    EXPECT_TRUE(SameVector(2 * Vector(1, -2), Vector(2, -4)));
    EXPECT_TRUE(SameVector(Vector(2, 3) * Vector(4, 5), Vector(8, 15)));
    EXPECT_TRUE(SameVector(Vector(8, 15) / Vector(4, 5), Vector(2, 3)));
    EXPECT_TRUE(SameVector(Vector(IntegerVector(7, -3)), Vector(7, -3)));

    // The two-operand / multiplies by the reciprocal, /= divides: 3 / 7 differs in the last bit.
    EXPECT_EQ((Vector(3, 3) / 7.0f).x, 3.0f * (1.0f / 7.0f));
    EXPECT_NE((Vector(3, 3) / 7.0f).x, 3.0f / 7.0f);
    Vector divided(3, 3);
    divided /= 7.0f;
    EXPECT_EQ(divided.x, 3.0f / 7.0f);

    Vector v(1, 2);
    v += Vector(1, 1);
    v -= Vector(0, 2);
    v *= 3.0f;
    v *= Vector(2, -1);
    // Step by step: (1,2) becomes (2,3), then (2,1), then (6,3) and finally (12,-3).
    EXPECT_TRUE(SameVector(v, Vector(12, -3)));
}

TEST(Vector, EqualityIsExact)
{
    EXPECT_EQ(Vector(0.0f, 1), Vector(-0.0f, 1));
    // The next float above 1 already counts as different: there is no tolerance.
    EXPECT_NE(Vector(1, 1), Vector(1, std::nextafter(1.0f, 2.0f)));
    EXPECT_NE(Vector(notANumber, 0), Vector(notANumber, 0));
    EXPECT_TRUE(Vector(-0.0f, 0).IsZero());
    EXPECT_FALSE(Vector(0, 1e-30f).IsZero());
}

TEST(Vector, LengthAndAngle)
{
    EXPECT_EQ(Vector(3, 4).GetLength(), 5.0f);
    EXPECT_EQ(Vector(3, 4).GetLengthSquared(), 25.0f);
    // Angles run from 0 up to, but not including, 2*pi. For (0,-1) the angle is -pi/2 + 2*pi =
    // 4.712389.
    struct Case
    {
        Vector v;
        float angle;
    } cases[] = {
        {{0, 0}, 0},           {{1, 0}, 0},
        {{0, 1}, 1.5707964f},  {{-1, 0}, 3.1415927f},
        {{0, -1}, 4.712389f},  {{1, -1e-8f}, 0}, // rounds up to 2*pi, which wraps to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.GetAngle(), c.angle) << c.v.x << ", " << c.v.y;
}

TEST(Vector, NormalizeUsesOneReciprocalAndSkipsZeroLength)
{
    Vector v(3, 4);
    EXPECT_EQ(&v.Normalize(), &v);
    // The expected value repeats the order of operations: 1/5 is rounded first and then
    // multiplied, which may differ in the last bit from 3/5.
    EXPECT_TRUE(SameVector(v, Vector(3 * (1 / 5.0f), 4 * (1 / 5.0f))));
    EXPECT_TRUE(SameVector(Vector(0, 0).Normalize(), Vector(0, 0)));
    // A NaN length is skipped like a zero one; otherwise the good component 1 would turn into NaN
    // too.
    EXPECT_TRUE(SameVector(Vector(notANumber, 1).Normalize(), Vector(notANumber, 1)));
}

TEST(Vector, Rotate)
{
    Vector unchanged(1, -0.0f);
    unchanged.Rotate(0.0f);
    EXPECT_TRUE(SameVector(unchanged, Vector(1, -0.0f))); // a real rotation by 0 would give +0

    Vector quarter(1, 0);
    quarter.Rotate(1.5707964f);
    // The float nearest to pi/2 is not exactly pi/2, so its cosine is a tiny non-zero number.
    EXPECT_NEAR(quarter.x, 0, 1e-7);
    EXPECT_EQ(quarter.y, 1.0f);

    Vector turned(2, 0);
    // The first argument is the sine and the second the cosine: x = 2 * 0.25 = 0.5 and y = 2 * 0.5
    // = 1.
    EXPECT_TRUE(SameVector(turned.Rotate(0.5f, 0.25f), Vector(0.5f, 1)));
    EXPECT_NEAR(Vector(1, 0).Rotate(1.0f).GetAngle(), 1.0f, 1e-6);
    EXPECT_TRUE(SameVector(Vector(3, 4).Scale(Scale(2, -1)), Vector(6, -4)));
}

TEST(Vector, ClampToLength)
{
    // The vector (3,4) has length 5. Limit 2.5 scales it by 0.5, and -2.5 scales it by -0.5, which
    // turns it around. Limits of 5 or more change nothing, nor does NaN.
    struct Case
    {
        float limit;
        Vector result;
    } cases[] = {
        {5, {3, 4}}, {2.5f, {1.5f, 2}}, {-2.5f, {-1.5f, -2}}, {6, {3, 4}}, {notANumber, {3, 4}},
    };
    for (const Case& c : cases)
    {
        Vector v(3, 4);
        v.Clamp(c.limit);
        EXPECT_TRUE(SameVector(v, c.result)) << c.limit;
    }
}

TEST(Vector, ProjectionOntoDirection)
{
    EXPECT_TRUE(SameVector(Vector(3, 4).GetProjectionOnto(Vector(2, 0)), Vector(3, 0)));
    // The part along the direction is -4 times the unit vector (0,-1), so x is -4 * 0 = -0.
    EXPECT_TRUE(SameVector(Vector(3, 4).GetProjectionOnto(Vector(0, -7)), Vector(-0.0f, 4)));
    // A direction of zero length gives the zero vector instead of the NaN that a division by zero
    // would bring.
    EXPECT_TRUE(SameVector(Vector(3, 4).GetProjectionOnto(Vector(0, 0)), Vector(0, 0)));
}

TEST(Vector, RoundGoesHalfAwayFromZeroAndLeavesNonFiniteAlone)
{
    // Results that round to zero must be +0, even from -0.4. Values like 1e10, which lie outside
    // the int range, keep their value.
    struct Case
    {
        Vector v;
        Vector rounded;
    } cases[] = {
        {{2.5f, -2.5f}, {3, -3}},          {{-0.4f, 0.49f}, {0, 0}},
        {{0.5f, -0.5f}, {1, -1}},          {{2.4999f, -1.5f}, {2, -2}},
        {{1e10f, -7.0f}, {1e10f, -7.0f}},  {{infinite, notANumber}, {infinite, notANumber}},
        {{-infinite, 0.7f}, {-infinite, 1}},
    };
    for (Case& c : cases)
    {
        Vector v = c.v;
        v.Round();
        EXPECT_TRUE(SameVector(v, c.rounded)) << c.v.x << ", " << c.v.y;
    }
}

TEST(Vector, TruncateSaturatesAtTheIntRange)
{
    // The largest int, 2147483647, has no exact float, so the upper limit appears as 2147483648.
    // NaN becomes 0, and -0.5 becomes +0.
    struct Case
    {
        Vector v;
        Vector truncated;
    } cases[] = {
        {{1.9f, -1.9f}, {1, -1}},
        {{3e9f, -3e9f}, {2147483648.0f, -2147483648.0f}},
        {{infinite, -infinite}, {2147483648.0f, -2147483648.0f}},
        {{notANumber, -0.5f}, {0, 0}},
    };
    for (Case& c : cases)
    {
        Vector v = c.v;
        v.Truncate();
        EXPECT_TRUE(SameVector(v, c.truncated)) << c.v.x << ", " << c.v.y;
    }
}

TEST(Vector, BiggerAndSmallerPartsArePerAxis)
{
    Vector bigger(1, 5);
    // Each axis is chosen separately and the object itself changes: max(1,3) and max(5,2) give
    // (3,5).
    bigger.GetBiggerParts(Vector(3, 2));
    EXPECT_TRUE(SameVector(bigger, Vector(3, 5)));
    Vector smaller(1, 5);
    smaller.GetSmallerParts(Vector(3, 2));
    EXPECT_TRUE(SameVector(smaller, Vector(1, 2)));
}

TEST(Anchor, ArithmeticStaysAnAnchor)
{
    Anchor a(1, 2);
    Anchor b(3, 5);
    // These checks guard the result types at compile time; the value comparisons below would also
    // accept a plain Vector.
    static_assert(std::is_same<decltype(a + b), Anchor>::value, "sum is an Anchor");
    static_assert(std::is_same<decltype(a - b), Anchor>::value, "difference is an Anchor");
    static_assert(std::is_same<decltype(a * 2.0f), Anchor>::value, "product is an Anchor");
    EXPECT_EQ(a + b, Vector(4, 7));
    EXPECT_EQ(b - a, Vector(2, 3));
    EXPECT_EQ((Anchor(3, 3) / 7.0f).x, 3.0f * (1.0f / 7.0f));
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != Anchor(Vector(1, 2)));
    EXPECT_EQ(Anchor(), Vector(0, 0));
}

TEST(Segment, IsAPairOfVectors)
{
    Segment segment;
    EXPECT_EQ(segment.first, Vector(0, 0));
    EXPECT_EQ(segment.second, Vector(0, 0));
    segment = Segment(Vector(1, 2), Vector(3, 4));
    EXPECT_EQ(segment.second - segment.first, Vector(2, 2));
}
