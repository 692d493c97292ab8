/*
 * Rectangle tests and intersection in integers, all built on a right-bottom corner that belongs to
 * the rectangle. Comparisons are therefore inclusive: position (0, 0) with size (10, 10) contains
 * the point (10, 10).
 */
#include "Kavo/application/IntRect.h"

#include <algorithm>

namespace Kavo
{

IntegerVector IntRect::GetRightBottom() const { return position + size; }

// Both components must be zero: a size of (5, 0) is a line of points and not empty.
bool IntRect::IsEmpty() const { return size.IsZero(); }

bool IntRect::Contains(const IntegerVector& point) const
{
    IntegerVector rightBottom = GetRightBottom();
    return position.x <= point.x && point.x <= rightBottom.x && position.y <= point.y &&
           point.y <= rightBottom.y;
}

bool IntRect::Contains(const IntRect& other) const
{
    if (other.IsEmpty())
        return false;
    IntegerVector rightBottom = GetRightBottom();
    IntegerVector otherRightBottom = other.GetRightBottom();
    return other.position.x >= position.x && other.position.y >= position.y &&
           otherRightBottom.x <= rightBottom.x && otherRightBottom.y <= rightBottom.y;
}

// Not symmetric when one rectangle is empty, because only the argument is tested for that.
bool IntRect::Intersects(const IntRect& other) const
{
    if (other.IsEmpty())
        return false;
    IntegerVector rightBottom = GetRightBottom();
    IntegerVector otherRightBottom = other.GetRightBottom();
    return rightBottom.x >= other.position.x && rightBottom.y >= other.position.y &&
           position.x <= otherRightBottom.x && position.y <= otherRightBottom.y;
}

IntRect IntRect::GetIntersectRect(const IntRect& other) const
{
    if (!Intersects(other))
        return IntRect();
    IntegerVector rightBottom = GetRightBottom();
    IntegerVector otherRightBottom = other.GetRightBottom();
    IntegerVector topLeft(std::max(position.x, other.position.x), std::max(position.y, other.position.y));
    IntegerVector bottomRight(std::min(rightBottom.x, otherRightBottom.x),
                              std::min(rightBottom.y, otherRightBottom.y));
    // Touching edges give a flat result: (0, 0, 10, 10) and (10, 0, 5, 10) yield (10, 0, 0, 10).
    // If only corners touch, the size is (0, 0), so the result is empty although Intersects
    // returned true.
    return IntRect(topLeft, bottomRight - topLeft);
}

bool operator==(const IntRect& a, const IntRect& b) { return a.position == b.position && a.size == b.size; }

bool operator!=(const IntRect& a, const IntRect& b) { return !(a == b); }

} // namespace Kavo
