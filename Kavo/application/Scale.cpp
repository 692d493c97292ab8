/*
 * Does the arithmetic of two-axis scales one axis at a time, so x never affects y. The compound
 * operators change their left operand, while the free operators build new values.
 */
#include "Kavo/application/Scale.h"

namespace Kavo
{

Scale& Scale::operator*=(const Scale& other)
{
    x *= other.x;
    y *= other.y;
    return *this;
}

// Each axis reads only its own field, so s /= s works in place: (2, 4) becomes (1, 1).
Scale& Scale::operator/=(const Scale& other)
{
    x /= other.x;
    y /= other.y;
    return *this;
}

void Scale::SetScale(float scale)
{
    x = scale;
    y = scale;
}

Vector Scale::GetVector() const { return Vector(x, y); }

Scale operator+(const Scale& a, const Scale& b) { return Scale(a.x + b.x, a.y + b.y); }

Scale operator-(const Scale& a, const Scale& b) { return Scale(a.x - b.x, a.y - b.y); }

Scale operator*(const Scale& a, const Scale& b) { return Scale(a.x * b.x, a.y * b.y); }

// A zero divisor is not checked; with IEEE floats 2 / 0 gives infinity.
Scale operator/(const Scale& a, const Scale& b) { return Scale(a.x / b.x, a.y / b.y); }

Scale operator*(const Scale& s, float factor) { return Scale(s.x * factor, s.y * factor); }

Scale operator*(float factor, const Scale& s) { return s * factor; }

Scale operator/(const Scale& s, float divisor) { return Scale(s.x / divisor, s.y / divisor); }

// Exact comparison: a NaN on either axis makes a scale unequal even to itself.
bool operator==(const Scale& a, const Scale& b) { return a.x == b.x && a.y == b.y; }

bool operator!=(const Scale& a, const Scale& b) { return !(a == b); }

} // namespace Kavo
