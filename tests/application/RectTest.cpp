/*
 * Checks containment, which counts all four edges as inside, and intersection, which takes the
 * larger p1 and the smaller p2 on each axis without checking that they still form an area.
 */
#include "Kavo/application/Rect.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Kavo;

TEST(Rect, EqualityAndContainment)
{
    EXPECT_EQ(Rect(0, 0, 1, 1), Rect(Vector(0, 0), Vector(1, 1)));
    EXPECT_NE(Rect(0, 0, 1, 1), Rect(1, 1, 1, 1));
    EXPECT_EQ(Rect(), Rect(0, 0, 0, 0));
    EXPECT_EQ(Rect(1, 2, 4, 8).GetSize(), Vector(3, 6));

    // Ordered comparisons with NaN are false, so a point with one NaN coordinate must come out as
    // outside.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    Rect rect(0, 0, 10, 10);
    struct Case
    {
        Vector point;
        bool inside;
    } cases[] = {
        {{10, 10}, true}, {{0, 0}, true},   {{5, 5}, true},    {{10.001f, 5}, false},
        {{5, -0.001f}, false}, {{notANumber, 5}, false}, {{5, notANumber}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rect.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
}

TEST(Rect, IntersectionIsNotValidated)
{
    EXPECT_EQ(GetIntersectRect(Rect(0, 0, 5, 5), Rect(3, 3, 10, 10)), Rect(3, 3, 5, 5));
    // Disjoint input gives p1 (5, 5) beyond p2 (1, 1), so callers have to detect an empty overlap
    // themselves.
    EXPECT_EQ(GetIntersectRect(Rect(0, 0, 1, 1), Rect(5, 5, 6, 6)), Rect(5, 5, 1, 1));

    // On a NaN comparison the first rectangle's coordinate wins.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    Rect withNan = GetIntersectRect(Rect(0, 0, 5, 5), Rect(notANumber, 1, notANumber, 4));
    EXPECT_EQ(withNan, Rect(0, 1, 5, 4));
    Rect nanFirst = GetIntersectRect(Rect(notANumber, 0, 5, 5), Rect(1, 1, 4, 4));
    EXPECT_NE(nanFirst.p1.x, nanFirst.p1.x);
}
