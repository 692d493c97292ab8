#pragma once

#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/Vector.h"

namespace Kavo
{

// What the input system needs to move the operating-system cursor: the application implements it
// with the render system's viewport mapping and its system cursor.
class SystemCursorMover
{
public:
    virtual ~SystemCursorMover() = default;

    // A position in the render system's design units, as pixels of the render window's client area.
    virtual Vector DesignToClientPosition(const Vector& designPosition) const = 0;
    virtual void SetSystemCursorPosition(const IntegerVector& clientPosition) = 0;
};

} // namespace Kavo
