/*
 * Checks the bounding rectangle a polygon keeps as points are added, and the point-in-polygon test
 * on convex and concave outlines. MakePolygon adds the points one by one, so the rectangle has to
 * follow the additions.
 */
#include "Kavo/application/Polygon.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kavo;

namespace
{

Polygon MakePolygon(const std::vector<Vector>& points)
{
    Polygon polygon;
    for (const Vector& point : points)
        polygon.AddPoint(point);
    return polygon;
}

} // namespace

TEST(Polygon, BoundingRectangleFollowsThePoints)
{
    Polygon triangle = MakePolygon({{10, 10}, {5, 5}, {20, 5}});
    EXPECT_EQ(triangle.GetAABB(), Rect(5, 5, 20, 10));
    EXPECT_EQ(triangle.GetPoints().size(), 3u);
    EXPECT_TRUE(triangle.IsPointInside(Vector(12, 7)));
    EXPECT_EQ(triangle.GetSize(), Vector(15, 5));

    // The coordinates are all negative, so a rectangle that started from (0, 0) would wrongly
    // reach up to the origin.
    Polygon negative = MakePolygon({{-10, -10}, {-5, -2}, {-8, -4}});
    EXPECT_EQ(negative.GetAABB(), Rect(-10, -10, -5, -2));

    negative.Clear();
    EXPECT_TRUE(negative.GetPoints().empty());
    EXPECT_EQ(negative.GetAABB(), Rect(0, 0, 0, 0));
    EXPECT_EQ(negative.GetSize(), Vector(0, 0));
}

TEST(Polygon, FewerThanTwoPointsContainNothing)
{
    EXPECT_FALSE(Polygon().IsPointInside(Vector(0, 0)));
    EXPECT_FALSE(MakePolygon({{3, 3}}).IsPointInside(Vector(3, 3)));
}

TEST(Polygon, SquareCrossingRuleOnEdgesAndInEitherOrder)
{
    const std::vector<Vector> corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Vector> reversed(corners.rbegin(), corners.rend());
    // Of the four edges, x = 10 and y = 10 count as inside, x = 0 and y = 0 as outside. Two
    // squares side by side thus do not both claim a point in the middle of their shared edge.
    struct Case
    {
        Vector point;
        bool inside;
    } cases[] = {
        {{5, 5}, true},   {{15, 5}, false}, {{5, -1}, false},
        {{10, 5}, true},  {{5, 10}, true},  {{0, 5}, false}, {{5, 0}, false},
    };
    // Reversing the corners reverses the winding, which must not change the answers.
    for (bool reverse : {false, true})
    {
        Polygon square = MakePolygon(reverse ? reversed : corners);
        for (const Case& c : cases)
            EXPECT_EQ(square.IsPointInside(c.point), c.inside)
                << c.point.x << ", " << c.point.y << (reverse ? " reversed" : "");
    }
}

TEST(Polygon, ConcaveOutline)
{
    // A "U" open at the top: the notch between the arms is outside.
    Polygon u = MakePolygon({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
    EXPECT_TRUE(u.IsPointInside(Vector(0.5f, 2)));
    EXPECT_TRUE(u.IsPointInside(Vector(2.5f, 2)));
    EXPECT_TRUE(u.IsPointInside(Vector(1.5f, 0.5f)));
    // A line from here to the right crosses x = 2 and x = 3, an even number of edges, so the point
    // is outside.
    EXPECT_FALSE(u.IsPointInside(Vector(1.5f, 2)));
}
