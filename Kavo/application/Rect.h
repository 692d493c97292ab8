#pragma once

#include "Kavo/application/Vector.h"

namespace Kavo
{

// A float rectangle given by its minimum corner p1 and maximum corner p2. Nothing keeps p1 <= p2.
class Rect
{
public:
    Rect() = default;
    Rect(const Vector& p1, const Vector& p2) : p1(p1), p2(p2) {}
    Rect(float x1, float y1, float x2, float y2) : p1(x1, y1), p2(x2, y2) {}

    // Edges included; a NaN coordinate is outside.
    bool Contains(const Vector& point) const;
    Vector GetSize() const;

    Vector p1;
    Vector p2;
};

bool operator==(const Rect& a, const Rect& b);
bool operator!=(const Rect& a, const Rect& b);

// The overlap of two rectangles; on a tie or a NaN comparison a's coordinate wins. Rectangles that
// do not overlap give p1 > p2 on some axis.
Rect GetIntersectRect(const Rect& a, const Rect& b);

} // namespace Kavo
