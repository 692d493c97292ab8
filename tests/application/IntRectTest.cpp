/*
 * Checks integer rectangles stored as a position and a size: corners, emptiness, point containment
 * and the relations between two rectangles. The right and bottom edges belong to the rectangle,
 * which decides the results for touching edges and zero sizes.
 */
#include "Kavo/application/IntRect.h"

#include <gtest/gtest.h>

using namespace Kavo;

TEST(IntRect, CornersAndEmptiness)
{
    EXPECT_EQ(IntRect(1, 2, 3, 4), IntRect(IntegerVector(1, 2), IntegerVector(3, 4)));
    EXPECT_NE(IntRect(1, 2, 3, 4), IntRect(1, 2, 4, 3));
    // Position plus size: (1 + 3, 2 + 4).
    EXPECT_EQ(IntRect(1, 2, 3, 4).GetRightBottom(), IntegerVector(4, 6));
    // Only a size of zero in both directions counts as empty; one zero side or negative sides do
    // not.
    EXPECT_TRUE(IntRect(5, 5, 0, 0).IsEmpty());
    EXPECT_FALSE(IntRect(0, 0, 0, 5).IsEmpty());
    EXPECT_FALSE(IntRect(0, 0, -1, -1).IsEmpty());
}

TEST(IntRect, ContainsPointsWithRightBottomIncluded)
{
    // With both edges included, a width of 10 from 0 covers the 11 values 0 to 10, and a rectangle
    // of size zero still contains its own corner.
    struct Case
    {
        IntRect rect;
        IntegerVector point;
        bool inside;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 10}, true}, {{0, 0, 10, 10}, {0, 0}, true},
        {{0, 0, 10, 10}, {11, 5}, false}, {{0, 0, 10, 10}, {5, -1}, false},
        {{5, 5, 0, 0}, {5, 5}, true},     {{5, 5, 0, 0}, {5, 6}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rect.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
}

TEST(IntRect, RectangleRelations)
{
    const IntRect base(0, 0, 10, 10);
    struct Case
    {
        IntRect other;
        bool contains;
        bool intersects;
        // For {2, 2, 20, 20} the far corner (22, 22) is clipped to (10, 10), which leaves a size
        // of 10 - 2 = 8. Rectangles that do not intersect give a default IntRect.
        IntRect intersection;
    } cases[] = {
        {{2, 2, 3, 3}, true, true, {2, 2, 3, 3}},
        {{2, 2, 20, 20}, false, true, {2, 2, 8, 8}},
        {{10, 10, 5, 5}, false, true, {10, 10, 0, 0}}, // touching corner
        {{11, 0, 5, 5}, false, false, {}},
        {{-5, -5, 3, 3}, false, false, {}},
        {{5, 5, 0, 0}, false, false, {}},            // an empty argument never matches
        {{0, 0, 10, 10}, true, true, {0, 0, 10, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.other.position.x << ", " << c.other.position.y << " size "
                                          << c.other.size.x << ", " << c.other.size.y);
        EXPECT_EQ(base.Contains(c.other), c.contains);
        EXPECT_EQ(base.Intersects(c.other), c.intersects);
        EXPECT_EQ(base.GetIntersectRect(c.other), c.intersection);
    }

    // The emptiness of the rectangle asked is not tested.
    EXPECT_TRUE(IntRect(5, 5, 0, 0).Intersects(base));
    // The same pair the other way round gave no intersection in the table above, so these
    // relations are not symmetric for empty rectangles.
    EXPECT_EQ(IntRect(5, 5, 0, 0).GetIntersectRect(base), IntRect(5, 5, 0, 0));
}
