/*
 * Pins down the float arithmetic of three small value types. Scale works on x and y separately,
 * while Angle and Alpha each wrap one float. Results outside the usual range are kept as they are;
 * an angle is brought into one turn by an explicit call to Clamp.
 */
#include "Kavo/application/Alpha.h"
#include "Kavo/application/Angle.h"
#include "Kavo/application/Scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

using namespace Kavo;

TEST(Scale, ConstructorsAndArithmetic)
{
    EXPECT_EQ(Scale(), Scale(1, 1));
    EXPECT_EQ(Scale(2), Scale(2, 2));
    EXPECT_EQ(Scale(Vector(3, 4)).GetVector(), Vector(3, 4));
    EXPECT_EQ(Scale(4, 6) / 2, Scale(2, 3));
    EXPECT_EQ(Scale(1, 2) + Scale(3, 4), Scale(4, 6));
    EXPECT_EQ(Scale(1, 2) - Scale(3, 4), Scale(-2, -2));
    EXPECT_EQ(Scale(2, 3) * Scale(4, 5), Scale(8, 15));
    EXPECT_EQ(Scale(8, 15) / Scale(4, 5), Scale(2, 3));
    EXPECT_EQ(2 * Scale(1, -2), Scale(2, -4));
    // s / f is a true division, not a reciprocal product.
    EXPECT_EQ((Scale(3, 3) / 7.0f).x, 3.0f / 7.0f);

    // Runs (2, 3) to (4, 6) by the product, then to (1, 6) by the quotient, each axis on its own.
    Scale s(2, 3);
    s *= Scale(2, 2);
    s /= Scale(4, 1);
    EXPECT_EQ(s, Scale(1, 6));
    s.SetScale(-0.5f);
    EXPECT_EQ(s, Scale(-0.5f, -0.5f));
    EXPECT_NE(s, Scale(-0.5f, 0.5f));
}

// Whole turns are removed or added: 7 loses one and gives about 0.717, -1 gains one and gives
// about 5.283. Exact turns give 0, but a tiny negative angle plus 2*pi rounds to 2*pi itself, so
// callers can't assume the result is strictly below it.
TEST(Angle, ClampBringsIntoOneTurn)
{
    struct Case
    {
        float angle;
        float clamped;
    } cases[] = {
        {7, 0.7168147f},         {-1, 5.2831855f},         {0, 0},
        {-6.2831855f, 0},        {6.2831855f, 0},          {12.566371f, 0},
        {-0.000000001f, 6.2831855f}, // the only result that reaches 2*pi
        {3, 3},
    };
    for (const Case& c : cases)
    {
        Angle angle(c.angle);
        angle.Clamp();
        EXPECT_EQ(angle.angle, c.clamped) << c.angle;
    }
}

TEST(Angle, ClampOfHugeOrNonFiniteAnglesIsDefined)
{
    // This is about 1.6e29 turns, more than a 64-bit integer can hold. The result is only required
    // to be finite, not to lie within one turn.
    Angle huge(1e30f);
    huge.Clamp();
    EXPECT_TRUE(std::isfinite(huge.angle)); // saturated truncation, no undefined conversion
    Angle notANumber(std::numeric_limits<float>::quiet_NaN());
    notANumber.Clamp();
    EXPECT_NE(notANumber.angle, notANumber.angle);
}

TEST(Angle, OperatorsWorkOnTheRadians)
{
    // The type needs its own check, because the float comparison below would also pass if the sum
    // were a plain float.
    static_assert(std::is_same<decltype(Angle(1) + Angle(2)), Angle>::value, "sum is an Angle");
    EXPECT_EQ(Angle(1) + Angle(2), 3.0f);
    EXPECT_EQ(Angle(1) - Angle(2), -1.0f);
    EXPECT_EQ(Angle(3) * Angle(2), 6.0f);
    EXPECT_EQ(Angle(3) / Angle(2), 1.5f);
    EXPECT_EQ(Angle(3) * 2.0f, 6.0f);
    EXPECT_EQ(2.0f * Angle(3), 6.0f);
    EXPECT_EQ(Angle(3) / 2.0f, 1.5f);
    Angle a(7);
    a += Angle(1);
    a -= Angle(0.5f);
    EXPECT_EQ(a, 7.5f); // no operator clamps
    EXPECT_EQ(Angle(), 0.0f);
}

TEST(Alpha, NeverClamps)
{
    EXPECT_EQ(Alpha().value, 1.0f);
    EXPECT_EQ((Alpha(2) * 0.75f).value, 1.5f);
    EXPECT_EQ((0.5f * Alpha(-1)).value, -0.5f);
    EXPECT_EQ((Alpha(1) / 4.0f).value, 0.25f);
    EXPECT_EQ((Alpha(0.5f) + Alpha(0.75f)).value, 1.25f);
    EXPECT_EQ((Alpha(0.5f) - Alpha(0.75f)).value, -0.25f);
    EXPECT_EQ((Alpha(0.5f) * Alpha(0.5f)).value, 0.25f);
    EXPECT_EQ((Alpha(0.5f) / Alpha(0.25f)).value, 2.0f);
    // 0.5 * 4 is 2, and 2 / 0.5 is 4, well above full opacity and still kept.
    Alpha a(0.5f);
    a *= 4.0f;
    a /= 0.5f;
    EXPECT_EQ(a.value, 4.0f);
    EXPECT_TRUE(Alpha(0.5f) < Alpha(0.75f));
    EXPECT_TRUE(Alpha(0.5f) <= 0.5f);
    EXPECT_TRUE(Alpha(0.5f) == 0.5f);
    EXPECT_FALSE(Alpha(std::numeric_limits<float>::quiet_NaN()) == Alpha(std::numeric_limits<float>::quiet_NaN()));
}
