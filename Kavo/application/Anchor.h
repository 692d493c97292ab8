#pragma once

#include "Kavo/application/Vector.h"

namespace Kavo
{

// The anchor point of a transform: a Vector whose own arithmetic keeps the Anchor type.
class Anchor : public Vector
{
public:
    Anchor() = default;
    Anchor(float x, float y) : Vector(x, y) {}
    explicit Anchor(const Vector& v) : Vector(v) {}
};

Anchor operator+(const Anchor& a, const Anchor& b);
Anchor operator-(const Anchor& a, const Anchor& b);
Anchor operator*(const Anchor& a, float factor);
// Multiplies by the reciprocal of the divisor.
Anchor operator/(const Anchor& a, float divisor);
bool operator!=(const Anchor& a, const Anchor& b);

} // namespace Kavo
