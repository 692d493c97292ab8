#pragma once

#include "Kavo/application/Vector.h"

#include <cstddef>

namespace Kavo
{

// Whether a shape through the points (global scene units) can be seen: false when all of them lie
// left of, right of, above or below the render system's current design rectangle (the design as
// the layout widens it); true when they straddle it, and true without a render system. No points
// are never seen.
bool IsOnScreen(const Vector* scenePoints, std::size_t count);

} // namespace Kavo
