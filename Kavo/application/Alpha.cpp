/*
 * Plain arithmetic on the single float inside an opacity; results are not checked, so 0.75 + 0.5
 * gives 1.25.
 */
#include "Kavo/application/Alpha.h"

namespace Kavo
{

Alpha& Alpha::operator*=(float factor)
{
    value *= factor;
    return *this;
}

Alpha& Alpha::operator/=(float divisor)
{
    value /= divisor;
    return *this;
}

Alpha operator+(const Alpha& a, const Alpha& b) { return Alpha(a.value + b.value); }

Alpha operator-(const Alpha& a, const Alpha& b) { return Alpha(a.value - b.value); }

Alpha operator*(const Alpha& a, const Alpha& b) { return Alpha(a.value * b.value); }

Alpha operator/(const Alpha& a, const Alpha& b) { return Alpha(a.value / b.value); }

// Without the overloads that take a float, a product such as alpha * 0.5f would be ambiguous
// between Alpha * Alpha and the built-in float product.
Alpha operator*(const Alpha& a, float factor) { return Alpha(a.value * factor); }

Alpha operator*(float factor, const Alpha& a) { return a * factor; }

Alpha operator/(const Alpha& a, float divisor) { return Alpha(a.value / divisor); }

} // namespace Kavo
