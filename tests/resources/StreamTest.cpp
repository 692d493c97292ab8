/*
 * Pins down the edge cases of MemoryStream and FileStream: growth, clamped seeks, reads and writes
 * that do not fit, length-prefixed strings and files too large for a 32-bit size. MemoryStream
 * does the actual reading and writing, while a FileStream gives the length of a host file and is
 * loaded by constructing a MemoryStream from it. The tables hold one boundary per row, and a
 * failed call is expected to leave position, size and output as they were.
 */
#include "Kavo/resources/FileStream.h"
#include "Kavo/resources/MemoryStream.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace Kavo;

// Capacity doubles until the bytes fit, but does not end below 64: from 40, holding 100 gives 80
// and then 160, while from 20, holding 30 gives 64 and not 40.
TEST(MemoryStream, GrowthDoublesFromASixtyFourByteFloor)
{
    struct Case
    {
        std::uint32_t initialCapacity;
        std::uint32_t bytesToHold;
        std::uint32_t expectedCapacity;
    } cases[] = {
        {0, 1, 64}, {20, 30, 64}, {40, 100, 160}, {64, 64, 64}, {64, 65, 128}, {0, 1000, 1024},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream;
        // Grow reports false when it does not enlarge the buffer, so a start of zero skips the
        // call.
        if (c.initialCapacity)
            ASSERT_TRUE(stream.Grow(c.initialCapacity));
        const std::vector<char> bytes(c.bytesToHold, 'x');
        ASSERT_TRUE(stream.Write(bytes.data(), c.bytesToHold));
        EXPECT_EQ(stream.GetCapacity(), c.expectedCapacity) << c.initialCapacity << " -> " << c.bytesToHold;
        EXPECT_EQ(stream.GetSize(), c.bytesToHold);
    }
}

TEST(MemoryStream, BytesBeyondTheSizeAreZero)
{
    MemoryStream stream;
    ASSERT_TRUE(stream.Write("a", 1));
    ASSERT_EQ(stream.GetCapacity(), 64u);
    for (std::uint32_t i = 1; i < 64; ++i)
        EXPECT_EQ(stream.GetData()[i], 0) << i;
    // The capacity is 64 already, so there is nothing to enlarge.
    EXPECT_FALSE(stream.Grow(64));
}

TEST(MemoryStream, SeekClampsToTheStream)
{
    // The position is 4 of 8 before each seek. Thus 10 from the end would be 18 and becomes 8, and
    // 2 from the current position gives 6. An unknown origin, here 7, leads to 0.
    struct Case
    {
        std::int64_t offset;
        int origin;
        std::uint32_t expected;
    } cases[] = {
        {-5, Stream::FromStart, 0},
        {10, Stream::FromEnd, 8},
        {-3, Stream::FromEnd, 5},
        {2, Stream::FromCurrent, 6},
        {-100, Stream::FromCurrent, 0},
        {5, 7, 0},
        {std::numeric_limits<std::int64_t>::max(), Stream::FromCurrent, 8},
        {std::numeric_limits<std::int64_t>::min(), Stream::FromEnd, 0},
    };
    // For the largest offset, adding it to position 4 would overflow a signed 64-bit value, so the
    // clamp cannot rely on the plain sum.
    for (const Case& c : cases)
    {
        MemoryStream stream("01234567", 8);
        stream.Seek(4, Stream::FromStart);
        stream.Seek(c.offset, c.origin);
        EXPECT_EQ(stream.GetPosition(), c.expected) << c.offset << " from " << c.origin;
    }
}

TEST(MemoryStream, ReadPastTheEndFailsAndKeepsThePosition)
{
    MemoryStream stream("abcdef", 6);
    char bytes[8] = {};
    ASSERT_TRUE(stream.Read(bytes, 4));
    // Two bytes are left and three are asked for: a read gives all or nothing and does not move.
    EXPECT_FALSE(stream.Read(bytes, 3));
    EXPECT_EQ(stream.GetPosition(), 4u);
    EXPECT_TRUE(stream.Read(bytes, 0));
    stream.Seek(1, Stream::FromStart);
    ASSERT_TRUE(stream.Write("XY", 2)); // writes before the end overwrite in place
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize()), "aXYdef");
}

TEST(MemoryStream, EmptyStreamsHaveNoBuffer)
{
    EXPECT_FALSE(MemoryStream().IsValid());
    EXPECT_FALSE(MemoryStream(nullptr, 0).IsValid());
    // A null source with a size asks for that many zero bytes; with size 0 there is no buffer at
    // all.
    MemoryStream zeros(nullptr, 3);
    ASSERT_TRUE(zeros.IsValid());
    EXPECT_EQ(zeros.GetData()[2], 0);
}

TEST(MemoryStream, WritesThatWouldPassFourGibibytesAreRefused)
{
    MemoryStream stream("abc", 3);
    // From position 3 the end would be 4294967298, which wraps to 2 in 32 bits and would seem to
    // fit in the three bytes held.
    stream.Seek(0, Stream::FromEnd);
    static const char source = 0;
    // Only the arithmetic is at stake: the write is refused before anything is allocated or copied.
    EXPECT_FALSE(stream.Write(&source, std::numeric_limits<std::uint32_t>::max()));
    EXPECT_EQ(stream.GetSize(), 3u);
    EXPECT_EQ(stream.GetPosition(), 3u);
}

TEST(Stream, StringsAreLengthPrefixedAndCutAtTheFirstZero)
{
    // The prefix says 3, least significant byte first. The text stops at the zero after 'a', but
    // all three bytes are consumed, so the position is 4 + 3 = 7 and a following read starts in
    // the right place.
    const unsigned char bytes[] = {3, 0, 0, 0, 'a', 0, 'b'};
    MemoryStream stream(bytes, sizeof bytes);
    std::string text = "old";
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text, "a");
    EXPECT_EQ(stream.GetPosition(), 7u);

    MemoryStream written;
    ASSERT_TRUE(written.WriteString("hey"));
    ASSERT_TRUE(written.WriteString(""));
    written.Seek(0, Stream::FromStart);
    std::string first, second = "x";
    ASSERT_TRUE(written.ReadString(first));
    ASSERT_TRUE(written.ReadString(second));
    EXPECT_EQ(first, "hey");
    EXPECT_EQ(second, "");
}

TEST(Stream, DamagedStringLengthsFailWithoutAllocating)
{
    // The lengths claim far more than the one byte left, and one more than the three left; then
    // the prefix itself is cut short, and last there are no bytes.
    struct Case
    {
        std::vector<unsigned char> bytes;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {{4, 0, 0, 0, 'a', 'b', 'c'}},
        {{1, 0, 0}},
        {{}},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        std::string text = "unchanged";
        EXPECT_FALSE(stream.ReadString(text)) << c.bytes.size();
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(FileStream, MissingFileIsInvalidAndEmpty)
{
    // The temporary folder object ends with this statement; the file is missing either way.
    FileStream file(KavoTest::TempFolder::Unique().Path() / "missing.bin");
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(file.GetSize(), 0u);
    MemoryStream memory(file);
    EXPECT_FALSE(memory.IsValid());
    EXPECT_EQ(memory.GetSize(), 0u);
}

TEST(FileStream, ReadsAHostFileWhole)
{
    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    folder.WriteFile("data.bin", "hello");
    FileStream file(folder.Path() / "data.bin");
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetSize(), 5u);
    char byte = 0;
    // Even a read of zero bytes fails here, unlike on a MemoryStream: the contents are reached by
    // loading the whole file below.
    EXPECT_FALSE(file.Read(&byte, 0));
    EXPECT_FALSE(file.Write("x", 1));
    MemoryStream memory(file);
    ASSERT_EQ(memory.GetSize(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.GetData()), 5), "hello");
}

TEST(FileStream, FileOfFourGibibytesOrMoreIsNotCutToItsLowBits)
{
    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    const auto path = folder.Path() / "huge.bin";
    // The low 32 bits of this length are 10, so a truncated size would load ten bytes and look
    // like a valid small file.
    const std::uint64_t length = (std::uint64_t(1) << 32) + 10; // sparse: no disk space used
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Seeking to the last byte and writing one there gives the file its exact length.
    ASSERT_EQ(fseeko(file, static_cast<off_t>(length - 1), SEEK_SET), 0);
    std::fputc('z', file);
    std::fclose(file);

    FileStream stream(path);
    EXPECT_EQ(stream.GetLength(), length);
    MemoryStream memory(stream);
    EXPECT_EQ(memory.GetSize(), 0u);
    EXPECT_FALSE(memory.IsValid());
}
