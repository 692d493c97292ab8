#pragma once

namespace Kavo
{

// An opacity factor. Converts to and from its float value, so comparisons are those of the
// floats; nothing clamps it into 0..1.
class Alpha
{
public:
    Alpha() = default;
    Alpha(float value) : value(value) {}

    operator float() const { return value; }

    Alpha& operator*=(float factor);
    Alpha& operator/=(float divisor);

    float value = 1.0f;
};

Alpha operator+(const Alpha& a, const Alpha& b);
Alpha operator-(const Alpha& a, const Alpha& b);
Alpha operator*(const Alpha& a, const Alpha& b);
Alpha operator/(const Alpha& a, const Alpha& b);
Alpha operator*(const Alpha& a, float factor);
Alpha operator*(float factor, const Alpha& a);
Alpha operator/(const Alpha& a, float divisor);

} // namespace Kavo
