/*
 * Adds, subtracts and scales angles as plain floats, letting them grow past a full turn until
 * Clamp is called.
 */
#include "Kavo/application/Angle.h"

#include "Kavo/application/MathHelpers.h"

namespace Kavo
{

namespace
{

const float twoPi = 6.2831855f;

} // namespace

Angle& Angle::operator+=(const Angle& other)
{
    angle += other.angle;
    return *this;
}

Angle& Angle::operator-=(const Angle& other)
{
    angle -= other.angle;
    return *this;
}

// Works in turns: 5*pi is 2.5 turns, loses its 2 whole turns and comes back as pi.
void Angle::Clamp()
{
    float turns = angle / twoPi;
    turns -= static_cast<float>(TruncateToInt(turns));
    angle = turns * twoPi;
    // Dropping whole turns keeps the sign, so -pi/2 stays at -0.25 turns and needs one turn more
    // to become 3*pi/2.
    if (turns < 0)
        angle += twoPi;
}

Angle operator+(const Angle& a, const Angle& b) { return Angle(a.angle + b.angle); }

Angle operator-(const Angle& a, const Angle& b) { return Angle(a.angle - b.angle); }

Angle operator*(const Angle& a, const Angle& b) { return Angle(a.angle * b.angle); }

Angle operator/(const Angle& a, const Angle& b) { return Angle(a.angle / b.angle); }

Angle operator*(const Angle& a, float factor) { return Angle(a.angle * factor); }

Angle operator*(float factor, const Angle& a) { return a * factor; }

Angle operator/(const Angle& a, float divisor) { return Angle(a.angle / divisor); }

} // namespace Kavo
