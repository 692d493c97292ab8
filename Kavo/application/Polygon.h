#pragma once

#include "Kavo/application/Rect.h"

#include <vector>

namespace Kavo
{

// A closed outline of points (the last connects back to the first) with its bounding rectangle.
class Polygon
{
public:
    void AddPoint(const Vector& point);
    void Clear();

    const std::vector<Vector>& GetPoints() const;
    const Rect& GetAABB() const;

    // Crossing-number test. A point on the outline may come out either way: on an axis-aligned
    // rectangle the edges of largest x and largest y are inside, the others outside.
    bool IsPointInside(const Vector& point) const;
    // Width and height of the point set.
    Vector GetSize() const;

private:
    std::vector<Vector> points;
    Rect aabb;
};

} // namespace Kavo
