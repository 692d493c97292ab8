/*
 * Declares a scale as a plain pair of floats with per-axis arithmetic, where a single number
 * multiplies or divides both axes.
 */
#pragma once

#include "Kavo/application/Vector.h"

namespace Kavo
{

// A two-axis scale factor; may be zero or negative.
class Scale
{
public:
    Scale() = default;
    // Explicit, so a bare number does not silently become a Scale: s * 2.0f takes the float
    // overload, and adding a number needs Scale(2.0f) written out.
    explicit Scale(float scale) : x(scale), y(scale) {}
    Scale(float x, float y) : x(x), y(y) {}
    explicit Scale(const Vector& v) : x(v.x), y(v.y) {}

    Scale& operator*=(const Scale& other);
    Scale& operator/=(const Scale& other);

    void SetScale(float scale);
    Vector GetVector() const;

    float x = 1;
    float y = 1;
};

Scale operator+(const Scale& a, const Scale& b);
Scale operator-(const Scale& a, const Scale& b);
Scale operator*(const Scale& a, const Scale& b);
Scale operator/(const Scale& a, const Scale& b);
Scale operator*(const Scale& s, float factor);
Scale operator*(float factor, const Scale& s);
Scale operator/(const Scale& s, float divisor);
bool operator==(const Scale& a, const Scale& b);
bool operator!=(const Scale& a, const Scale& b);

} // namespace Kavo
