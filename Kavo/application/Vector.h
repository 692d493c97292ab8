#pragma once

#include <utility>

namespace Kavo
{

class IntegerVector;
class Scale;

// Two floats: positions, sizes, offsets and directions. A plain value; equality is exact.
class Vector
{
public:
    Vector() = default;
    Vector(float x, float y) : x(x), y(y) {}
    explicit Vector(const IntegerVector& integer);

    Vector& operator+=(const Vector& other);
    Vector& operator-=(const Vector& other);
    Vector& operator*=(float factor);
    Vector& operator*=(const Vector& other);
    // A true division of each component (the two-operand / multiplies by the reciprocal).
    Vector& operator/=(float divisor);

    float GetLengthSquared() const;
    float GetLength() const;
    // In [0, 2*pi), measured from +x towards +y; (0, 0) gives 0.
    float GetAngle() const;
    bool IsZero() const;

    Vector& Normalize();
    Vector& Rotate(float angle);
    Vector& Rotate(float sine, float cosine);
    Vector& Scale(const Kavo::Scale& scale);
    void Clamp(float maxLength);
    Vector GetProjectionOnto(const Vector& direction) const;

    // Halves away from zero; infinite and NaN components are left as they are.
    void Round();
    // Toward zero through a 32-bit int, saturating at the int range (NaN becomes 0).
    void Truncate();
    void GetBiggerParts(const Vector& other);
    void GetSmallerParts(const Vector& other);

    float x = 0;
    float y = 0;
};

Vector operator+(const Vector& a, const Vector& b);
Vector operator-(const Vector& a, const Vector& b);
Vector operator-(const Vector& v);
Vector operator*(const Vector& v, float factor);
Vector operator*(float factor, const Vector& v);
// Multiplies by the reciprocal of the divisor.
Vector operator/(const Vector& v, float divisor);
Vector operator*(const Vector& a, const Vector& b);
Vector operator/(const Vector& a, const Vector& b);
bool operator==(const Vector& a, const Vector& b);
bool operator!=(const Vector& a, const Vector& b);

using Segment = std::pair<Vector, Vector>;

} // namespace Kavo
