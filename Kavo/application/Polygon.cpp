/*
 * Collects outline points and answers containment and size questions about them. AddPoint and
 * Clear change the points and the bounding rectangle together, and IsPointInside relies on that
 * rectangle to reject points early.
 */
#include "Kavo/application/Polygon.h"

#include <cmath>

namespace Kavo
{

void Polygon::AddPoint(const Vector& point)
{
    if (points.empty())
    {
        aabb = Rect(point, point);
    }
    else
    {
        // The first point set both corners, so p1 never exceeds p2 and a point can pass at most
        // one side per axis.
        if (aabb.p1.x > point.x)
            aabb.p1.x = point.x;
        else if (point.x > aabb.p2.x)
            aabb.p2.x = point.x;
        if (aabb.p1.y > point.y)
            aabb.p1.y = point.y;
        else if (point.y > aabb.p2.y)
            aabb.p2.y = point.y;
    }
    points.push_back(point);
}

void Polygon::Clear()
{
    points.clear();
    aabb = Rect();
}

const std::vector<Vector>& Polygon::GetPoints() const { return points; }

const Rect& Polygon::GetAABB() const { return aabb; }

// Counts the edges that cross the horizontal line through the point on its -x side, starting with
// the closing edge. An edge whose line passes through the point (cross product 0) never counts.
bool Polygon::IsPointInside(const Vector& point) const
{
    if (points.size() < 2 || !aabb.Contains(point))
        return false;
    Vector previous = points.back();
    bool previousBelow = point.y > previous.y;
    int crossings = 0;
    for (const Vector& current : points)
    {
        // The strict comparison puts a vertex level with the point on one fixed side for both its
        // edges.
        bool currentBelow = point.y > current.y;
        Vector a = previous - point;
        Vector b = current - point;
        // For (1, 1) and the edge (0, 2) to (0, 0), a = (-1, 1), b = (-1, -1) and cross = 2: one
        // crossing.
        float cross = (b.y - a.y) * a.x - (b.x - a.x) * a.y;
        if ((currentBelow && !previousBelow && cross > 0) || (!currentBelow && previousBelow && cross < 0))
            ++crossings;
        previous = current;
        previousBelow = currentBelow;
    }
    return crossings % 2 == 1;
}

Vector Polygon::GetSize() const
{
    Vector size;
    // Compares every pair, so the cost grows with the square of the point count.
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = 0; j < points.size(); ++j)
        {
            if (i == j)
                continue;
            Vector difference = points[j] - points[i];
            size.GetBiggerParts(Vector(std::fabs(difference.x), std::fabs(difference.y)));
        }
    return size;
}

} // namespace Kavo
