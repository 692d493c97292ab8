/*
 * Componentwise arithmetic that returns an Anchor instead of the base Vector, so chained
 * expressions keep their type.
 */
#include "Kavo/application/Anchor.h"

namespace Kavo
{

Anchor operator+(const Anchor& a, const Anchor& b) { return Anchor(a.x + b.x, a.y + b.y); }

Anchor operator-(const Anchor& a, const Anchor& b) { return Anchor(a.x - b.x, a.y - b.y); }

Anchor operator*(const Anchor& a, float factor) { return Anchor(a.x * factor, a.y * factor); }

Anchor operator/(const Anchor& a, float divisor) { return a * (1 / divisor); }

// Exact float comparison with no tolerance.
bool operator!=(const Anchor& a, const Anchor& b) { return a.x != b.x || a.y != b.y; }

} // namespace Kavo
