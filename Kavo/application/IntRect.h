#pragma once

#include "Kavo/application/IntegerVector.h"

namespace Kavo
{

// An int rectangle given by its top-left position and its size. It covers every integer point from
// position to the right-bottom corner (position + size), both included; it is empty exactly when its
// size is (0, 0).
class IntRect
{
public:
    IntRect() = default;
    IntRect(const IntegerVector& position, const IntegerVector& size) : position(position), size(size) {}
    IntRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : position(x, y), size(width, height)
    {
    }

    IntegerVector GetRightBottom() const;
    bool IsEmpty() const;
    bool Contains(const IntegerVector& point) const;
    // False for an empty other; the emptiness of this rectangle is not tested.
    bool Contains(const IntRect& other) const;
    // False for an empty other; touching edges intersect.
    bool Intersects(const IntRect& other) const;
    // The default rectangle when the two do not intersect.
    IntRect GetIntersectRect(const IntRect& other) const;

    IntegerVector position;
    IntegerVector size;
};

bool operator==(const IntRect& a, const IntRect& b);
bool operator!=(const IntRect& a, const IntRect& b);

} // namespace Kavo
