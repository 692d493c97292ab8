/*
 * Compares, measures and intersects rectangles from their two corners, without reordering them.
 */
#include "Kavo/application/Rect.h"

namespace Kavo
{

bool Rect::Contains(const Vector& point) const
{
    return p1.x <= point.x && point.x <= p2.x && p1.y <= point.y && point.y <= p2.y;
}

// Negative on an axis where p1 exceeds p2.
Vector Rect::GetSize() const { return p2 - p1; }

bool operator==(const Rect& a, const Rect& b) { return a.p1 == b.p1 && a.p2 == b.p2; }

bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

Rect GetIntersectRect(const Rect& a, const Rect& b)
{
    // Starts from a and only narrows it: x ranges 0..4 and 3..9 give 3..4, while 0..2 and 5..9
    // give 5..2.
    Rect result = a;
    if (b.p1.x > a.p1.x)
        result.p1.x = b.p1.x;
    if (b.p1.y > a.p1.y)
        result.p1.y = b.p1.y;
    if (b.p2.x < a.p2.x)
        result.p2.x = b.p2.x;
    if (b.p2.y < a.p2.y)
        result.p2.y = b.p2.y;
    return result;
}

} // namespace Kavo
