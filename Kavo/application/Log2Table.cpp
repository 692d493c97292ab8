/*
 * Each power of two is computed once by doubling; the shift cannot overflow, since Get refuses
 * anything above 2^30. Get(5) grows the table to 8 and returns -1.
 */
#include "Kavo/application/Log2Table.h"

namespace Kavo
{

namespace
{

const int largestPower = 1 << 30;

} // namespace

Log2Table::Log2Table() { exponents[1] = 0; }

int Log2Table::Get(int n)
{
    if (n <= 0 || n > largestPower)
        return -1;
    while (largest < n)
    {
        int exponent = exponents[largest] + 1;
        largest = 1 << exponent;
        exponents[largest] = exponent;
    }
    auto found = exponents.find(n);
    return found == exponents.end() ? -1 : found->second;
}

int Log2Table::GetLargest() const { return largest; }

} // namespace Kavo
