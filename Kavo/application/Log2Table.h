#pragma once

#include <map>

namespace Kavo
{

// A growing cache of 2^k -> k, filled by doubling up to the largest key asked for.
class Log2Table
{
public:
    Log2Table();

    // k for n = 2^k with 0 <= k <= 30. Any other n gives -1: non-powers up to 2^30 still grow the
    // table to the next power, while n <= 0 and n above 2^30 leave it as it is.
    int Get(int n);
    int GetLargest() const;

private:
    std::map<int, int> exponents;
    int largest = 1;
};

// The holder of the process-wide Log2Table (see get_math).
class Math
{
public:
    Log2Table& GetLog2Table() { return log2Table; }

private:
    Log2Table log2Table;
};

} // namespace Kavo
