/*
 * Component-wise arithmetic for pairs of 32-bit ints. Sums and differences go through unsigned
 * helpers, while scaling goes through float and TruncateToInt, which brings the result back to
 * int.
 */
#include "Kavo/application/IntegerVector.h"

#include "Kavo/application/MathHelpers.h"

namespace Kavo
{

namespace
{

// Signed overflow is undefined in C++ but unsigned arithmetic wraps, so the sum is formed
// unsigned: 2147483647 + 1 becomes -2147483648.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t WrappingSubtract(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace

IntegerVector& IntegerVector::operator+=(const IntegerVector& other)
{
    *this = *this + other;
    return *this;
}

IntegerVector& IntegerVector::operator*=(float factor)
{
    *this = *this * factor;
    return *this;
}

IntegerVector& IntegerVector::operator/=(float divisor)
{
    // The fraction is dropped toward zero on both sides: (7, -7) divided by 2 gives (3, -3).
    x = TruncateToInt(static_cast<float>(x) / divisor);
    y = TruncateToInt(static_cast<float>(y) / divisor);
    return *this;
}

bool IntegerVector::IsZero() const { return x == 0 && y == 0; }

IntegerVector operator+(const IntegerVector& a, const IntegerVector& b)
{
    return IntegerVector(WrappingAdd(a.x, b.x), WrappingAdd(a.y, b.y));
}

IntegerVector operator-(const IntegerVector& a, const IntegerVector& b)
{
    return IntegerVector(WrappingSubtract(a.x, b.x), WrappingSubtract(a.y, b.y));
}

// A float holds 24 significant bits, so large components lose their low digits: 16777217 times 1
// gives 16777216.
IntegerVector operator*(const IntegerVector& v, float factor)
{
    return IntegerVector(TruncateToInt(static_cast<float>(v.x) * factor),
                         TruncateToInt(static_cast<float>(v.y) * factor));
}

IntegerVector operator/(const IntegerVector& v, float divisor) { return v * (1 / divisor); }

bool operator==(const IntegerVector& a, const IntegerVector& b) { return a.x == b.x && a.y == b.y; }

bool operator!=(const IntegerVector& a, const IntegerVector& b) { return !(a == b); }

} // namespace Kavo
