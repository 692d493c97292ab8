#pragma once

namespace Kavo
{

// An angle in radians. Converts to and from its float value; nothing keeps it in [0, 2*pi)
// until Clamp is called.
class Angle
{
public:
    Angle() = default;
    Angle(float radians) : angle(radians) {}

    operator float() const { return angle; }

    Angle& operator+=(const Angle& other);
    Angle& operator-=(const Angle& other);

    // Brings the angle into [0, 2*pi); a tiny negative angle rounds up to exactly 2*pi.
    void Clamp();

    float angle = 0;
};

Angle operator+(const Angle& a, const Angle& b);
Angle operator-(const Angle& a, const Angle& b);
Angle operator*(const Angle& a, const Angle& b);
Angle operator/(const Angle& a, const Angle& b);
Angle operator*(const Angle& a, float factor);
Angle operator*(float factor, const Angle& a);
Angle operator/(const Angle& a, float divisor);

} // namespace Kavo
