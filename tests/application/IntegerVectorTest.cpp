/*
 * Checks 32-bit integer vectors at the edges of their range. Sums and differences wrap around,
 * while scaling by a float truncates toward zero, saturates at the limits and turns NaN into 0.
 * The two division operators are not interchangeable, because they compute the quotient in
 * different ways.
 */
#include "Kavo/application/IntegerVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace Kavo;

namespace
{

const std::int32_t intMax = std::numeric_limits<std::int32_t>::max();
const std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
const float infinite = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(IntegerVector, SumsWrapAsInt32)
{
    EXPECT_EQ(IntegerVector(1, 2) + IntegerVector(3, -4), IntegerVector(4, -2));
    // One past the largest value becomes the smallest, and one below the smallest becomes the
    // largest.
    EXPECT_EQ(IntegerVector(intMax, intMin) + IntegerVector(1, -1), IntegerVector(intMin, intMax));
    EXPECT_EQ(IntegerVector(intMin, 0) - IntegerVector(1, 0), IntegerVector(intMax, 0));
    IntegerVector v(5, 5);
    v += IntegerVector(-5, 1);
    EXPECT_EQ(v, IntegerVector(0, 6));
    EXPECT_TRUE(IntegerVector().IsZero());
    EXPECT_FALSE(IntegerVector(0, 1).IsZero());
    EXPECT_NE(IntegerVector(1, 0), IntegerVector(0, 1));
}

TEST(IntegerVector, FloatScalingTruncatesAndSaturates)
{
    struct Case
    {
        IntegerVector v;
        float factor;
        // Truncation drops the fraction on both sides of zero: 7 * 0.5 is 3.5 and gives 3, -3.5
        // gives -3.
        IntegerVector product;
    } products[] = {
        {{7, -7}, 0.5f, {3, -3}},
        {{3, -3}, 0.99f, {2, -2}},
        {{intMax, 2}, 2.0f, {intMax, 4}},
        {{intMin, 1}, 2.0f, {intMin, 2}},
        {{1, -1}, infinite, {intMax, intMin}},
        {{0, 1}, infinite, {0, intMax}}, // 0 * infinite is NaN
        {{1, 1}, notANumber, {0, 0}},
    };
    for (const Case& c : products)
    {
        EXPECT_EQ(c.v * c.factor, c.product) << c.v.x << ", " << c.v.y << " * " << c.factor;
        // Works on a copy, so the failure message below still shows the original operand.
        IntegerVector scaled = c.v;
        scaled *= c.factor;
        EXPECT_EQ(scaled, c.product) << c.v.x << ", " << c.v.y << " *= " << c.factor;
    }
}

TEST(IntegerVector, DivisionByReciprocalAndTrueDivisionDiffer)
{
    EXPECT_EQ(IntegerVector(10, 10) / 4.0f, IntegerVector(2, 2));
    // 41 * (1 / 41) is 0.99999994 in float.
    EXPECT_EQ(IntegerVector(41, -41) / 41.0f, IntegerVector(0, 0));
    // The compound form divides each component directly, so 41 / 41 stays exactly 1 and survives
    // the truncation.
    IntegerVector divided(41, -41);
    divided /= 41.0f;
    EXPECT_EQ(divided, IntegerVector(1, -1));

    IntegerVector byZero(5, 0);
    byZero /= 0.0f;
    // 5 / 0 is infinite and saturates; 0 / 0 is NaN and becomes 0.
    EXPECT_EQ(byZero, IntegerVector(intMax, 0));
    // By reciprocal the factor is infinite: -5 times it saturates at the minimum, and 0 times it
    // is NaN.
    EXPECT_EQ(IntegerVector(-5, 0) / 0.0f, IntegerVector(intMin, 0));
}
