/*
 * Checks that two video modes are equal only if width and height both match, with swapped sizes
 * counted as different.
 */
#include "Kavo/application/VideoMode.h"

#include <gtest/gtest.h>

using namespace Kavo;

TEST(VideoMode, EqualityComparesBothSizes)
{
    EXPECT_TRUE(VideoMode(1024, 768) == VideoMode(1024, 768));
    EXPECT_FALSE(VideoMode(1024, 768) != VideoMode(1024, 768));
    EXPECT_TRUE(VideoMode(1024, 768) != VideoMode(768, 1024));
    EXPECT_TRUE(VideoMode(1024, 768) != VideoMode(1024, 769));
}
