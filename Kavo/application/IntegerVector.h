#pragma once

#include <cstdint>

namespace Kavo
{

// Two 32-bit ints: screen, window, texture and grid sizes. Sums wrap as 32-bit ints; products and
// quotients with a float are truncated toward zero, saturating at the int range (NaN becomes 0).
class IntegerVector
{
public:
    IntegerVector() = default;
    IntegerVector(std::int32_t x, std::int32_t y) : x(x), y(y) {}

    IntegerVector& operator+=(const IntegerVector& other);
    IntegerVector& operator*=(float factor);
    // A true division in float (the two-operand / multiplies by the reciprocal).
    IntegerVector& operator/=(float divisor);

    bool IsZero() const;

    std::int32_t x = 0;
    std::int32_t y = 0;
};

IntegerVector operator+(const IntegerVector& a, const IntegerVector& b);
IntegerVector operator-(const IntegerVector& a, const IntegerVector& b);
IntegerVector operator*(const IntegerVector& v, float factor);
IntegerVector operator/(const IntegerVector& v, float divisor);
bool operator==(const IntegerVector& a, const IntegerVector& b);
bool operator!=(const IntegerVector& a, const IntegerVector& b);

} // namespace Kavo
