/*
 * Checks a table of base-two logarithms that grows on demand. A look-up first doubles the table's
 * largest key until it reaches the one asked for, then answers with the exponent, or with -1 for a
 * key that is no power of two.
 */
#include "Kavo/application/Log2Table.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Kavo;

TEST(Log2Table, GrowsByDoublingUpToTheKeyAsked)
{
    Log2Table table;
    EXPECT_EQ(table.Get(1), 0);
    EXPECT_EQ(table.GetLargest(), 1);
    EXPECT_EQ(table.Get(1024), 10);
    EXPECT_EQ(table.GetLargest(), 1024);
    // A smaller key is answered from the existing entries and does not shrink the table.
    EXPECT_EQ(table.Get(8), 3);
    EXPECT_EQ(table.GetLargest(), 1024);
    EXPECT_EQ(table.Get(1 << 30), 30);
    EXPECT_EQ(table.GetLargest(), 1 << 30);
}

TEST(Log2Table, KeysWithoutAnEntryGiveMinusOne)
{
    struct Case
    {
        int n;
        int largestAfter;
    } cases[] = {
        {12, 16},                                   // grows to the next power, no entry
        {0, 1},
        {-4, 1},
        {std::numeric_limits<int>::min(), 1},
        {(1 << 30) + 1, 1},                         // beyond the last int power: no growth
        {std::numeric_limits<int>::max(), 1},
    };
    for (const Case& c : cases)
    {
        // Each key starts on a new table, since growth from an earlier row would hide its own: 12
        // doubles 1, 2, 4, 8, 16 and stops.
        Log2Table table;
        EXPECT_EQ(table.Get(c.n), -1) << c.n;
        EXPECT_EQ(table.GetLargest(), c.largestAfter) << c.n;
        // A failed look-up must leave the table usable.
        EXPECT_EQ(table.Get(2), 1) << c.n;
    }
}
