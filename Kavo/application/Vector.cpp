/*
 * Arithmetic on pairs of floats: the member operators change the vector in place and return it for
 * chaining, while the free operators build new values. Clamp and GetProjectionOnto both go through
 * Normalize, which leaves a zero vector as it is. Divisors are not checked, so dividing by zero
 * gives infinities or NaN.
 */
#include "Kavo/application/Vector.h"

#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/Scale.h"

#include <cmath>

namespace Kavo
{

namespace
{

const float twoPi = 6.2831855f;

// Rounding as boost.math does it, halves away from zero.
float RoundHalfAwayFromZero(float value)
{
    if (!std::isfinite(value))
        return value;
    // The largest float below 0.5 needs this shortcut: 1 minus it rounds to exactly 0.5 in float,
    // and the branch below would then give 1.
    if (-0.5f < value && value < 0.5f)
        return 0;
    if (value > 0)
    {
        float ceiling = std::ceil(value);
        // 2.5 gives ceiling 3 and a gap of 0.5, which is not above 0.5, so 3 stays; 2.4 has a gap
        // of 0.6 and gives 2.
        return ceiling - value > 0.5f ? ceiling - 1 : ceiling;
    }
    float floor = std::floor(value);
    // The mirror case: -2.5 stays at floor -3, while -2.4 lies 0.6 above it and gives -2.
    return value - floor > 0.5f ? floor + 1 : floor;
}

} // namespace

Vector::Vector(const IntegerVector& integer) : x(static_cast<float>(integer.x)), y(static_cast<float>(integer.y))
{
}

Vector& Vector::operator+=(const Vector& other)
{
    x += other.x;
    y += other.y;
    return *this;
}

Vector& Vector::operator-=(const Vector& other)
{
    x -= other.x;
    y -= other.y;
    return *this;
}

Vector& Vector::operator*=(float factor)
{
    x *= factor;
    y *= factor;
    return *this;
}

Vector& Vector::operator*=(const Vector& other)
{
    x *= other.x;
    y *= other.y;
    return *this;
}

Vector& Vector::operator/=(float divisor)
{
    x /= divisor;
    y /= divisor;
    return *this;
}

float Vector::GetLengthSquared() const { return x * x + y * y; }

float Vector::GetLength() const { return std::sqrt(GetLengthSquared()); }

float Vector::GetAngle() const
{
    float angle = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    // atan2 answers from -pi to pi, so (0, -1) gives about -1.571 and becomes about 4.712.
    while (angle < 0)
        angle += twoPi;
    // A tiny negative angle plus twoPi can round to twoPi itself; this brings it back to 0,
    // keeping the upper bound exclusive.
    while (angle >= twoPi)
        angle -= twoPi;
    return angle;
}

bool Vector::IsZero() const { return x == 0 && y == 0; }

Vector& Vector::Normalize()
{
    float length = GetLength();
    // Besides a zero vector, this skips one so short that its squared length underflows to 0, and
    // one with a NaN length.
    if (length > 0)
    {
        float inverse = 1 / length;
        x *= inverse;
        y *= inverse;
    }
    return *this;
}

Vector& Vector::Rotate(float angle)
{
    if (angle == 0)
        return *this;
    double radians = angle;
    return Rotate(static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians)));
}

Vector& Vector::Rotate(float sine, float cosine)
{
    // Both results need the x from before the turn. With sine 1 and cosine 0, (1, 0) becomes (0,
    // 1).
    float oldX = x;
    x = oldX * cosine - y * sine;
    y = oldX * sine + y * cosine;
    return *this;
}

Vector& Vector::Scale(const Kavo::Scale& scale)
{
    x *= scale.x;
    y *= scale.y;
    return *this;
}

void Vector::Clamp(float maxLength)
{
    // Comparing squares spares short vectors the square root. (3, 4) clamped to 2: 25 > 4, so it
    // becomes (0.6, 0.8) and then (1.2, 1.6). Squaring loses the sign, so maxLength must not be
    // negative.
    if (GetLengthSquared() > maxLength * maxLength)
    {
        Normalize();
        *this *= maxLength;
    }
}

Vector Vector::GetProjectionOnto(const Vector& direction) const
{
    // Works on a normalised copy, so the length of direction does not matter: (3, 4) onto (10, 0)
    // gives distance 3 and the result (3, 0). A zero direction gives (0, 0).
    Vector unit = direction;
    unit.Normalize();
    float distance = x * unit.x + y * unit.y;
    return unit * distance;
}

void Vector::Round()
{
    x = RoundHalfAwayFromZero(x);
    y = RoundHalfAwayFromZero(y);
}

void Vector::Truncate()
{
    x = static_cast<float>(TruncateToInt(x));
    y = static_cast<float>(TruncateToInt(y));
}

// Each component is chosen on its own, so the result can equal neither input: (1, 5) with (3, 2)
// becomes (3, 5).
void Vector::GetBiggerParts(const Vector& other)
{
    if (other.x > x)
        x = other.x;
    if (other.y > y)
        y = other.y;
}

void Vector::GetSmallerParts(const Vector& other)
{
    if (x > other.x)
        x = other.x;
    if (y > other.y)
        y = other.y;
}

Vector operator+(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y); }

Vector operator-(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y); }

Vector operator-(const Vector& v) { return Vector(-v.x, -v.y); }

Vector operator*(const Vector& v, float factor) { return Vector(v.x * factor, v.y * factor); }

Vector operator*(float factor, const Vector& v) { return v * factor; }

// The reciprocal is rounded before it is multiplied, so the result can differ in the last bits
// from operator/=.
Vector operator/(const Vector& v, float divisor) { return v * (1 / divisor); }

Vector operator*(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y); }

Vector operator/(const Vector& a, const Vector& b) { return Vector(a.x / b.x, a.y / b.y); }

bool operator==(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y; }

bool operator!=(const Vector& a, const Vector& b) { return !(a == b); }

} // namespace Kavo
