/*
 * Builds cursor files byte by byte in memory and checks what the decoder makes of them. The
 * helpers nest: a DIB goes into a cursor file, and cursor files go into the chunks of an animated
 * one. The tests decode the result whole, cut short, or with bytes patched at offsets that follow
 * from the helpers' layout, so a change to that layout moves those offsets too. The last test
 * takes the other way in, through a real file and the cursor calls, where each step depends on the
 * cursor the step before left on screen.
 */
#include "platform/win32/Win32Sdl.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The low byte goes first whatever the host's byte order, and bits above the low 16 are dropped:
// 0x1234 becomes 34 12.
void Put16(Bytes& out, unsigned value) { out.insert(out.end(), {std::uint8_t(value), std::uint8_t(value >> 8)}); }
void Put32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// A DIB of a cursor image: 32-bit pixels (bottom row first) or 1-bit pixels with a two-colour
// palette, then the AND mask; pixel (x, y) gets colour(x, y), masked(x, y) sets its mask bit.
Bytes MakeDib(int size, int bitCount, std::uint32_t (*colour)(int, int), bool (*masked)(int, int))
{
    Bytes dib;
    // The height field counts the colour rows and the mask rows together, so an 8 × 8 image states
    // 16.
    Put32(dib, 40), Put32(dib, size), Put32(dib, size * 2), Put16(dib, 1), Put16(dib, bitCount);
    // Six zero fields bring the header to the 40 bytes it states: 16 above and 24 here.
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    // Entry 0 is black and entry 1 white, so a set bit in the rows below means white.
    if (bitCount == 1)
        Put32(dib, 0x000000), Put32(dib, 0xFFFFFF);
    // Rows are padded to a multiple of four bytes: 8 pixels of 1 bit need one byte but take (8 +
    // 31) / 32 * 4 = 4.
    std::size_t rowBytes = ((size * bitCount + 31) / 32) * 4, maskBytes = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y)
    {
        Bytes row(rowBytes, 0);
        // A 32-bit pixel is copied with its alpha. A 1-bit pixel looks at the colour without
        // alpha, and the leftmost pixel has the highest bit: x = 6 sets 0x80 >> 6 = 0x02.
        for (int x = 0; x < size; ++x)
            if (bitCount == 32)
                std::memcpy(&row[x * 4], &(const std::uint32_t&)colour(x, y), 4);
            else if (colour(x, y) & 0xFFFFFF)
                row[x / 8] |= 0x80 >> (x % 8);
        dib.insert(dib.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y)
    {
        Bytes row(maskBytes, 0);
        for (int x = 0; x < size; ++x)
            if (masked(x, y))
                row[x / 8] |= 0x80 >> (x % 8);
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

Bytes MakeCur(const Bytes& dib, int size, int hotX, int hotY)
{
    Bytes cur;
    Put16(cur, 0), Put16(cur, 2), Put16(cur, 1);
    cur.insert(cur.end(), {std::uint8_t(size), std::uint8_t(size), 0, 0});
    // The final 22 is where the image starts: 6 bytes of file header and 16 of this one directory
    // entry.
    Put16(cur, hotX), Put16(cur, hotY), Put32(cur, std::uint32_t(dib.size())), Put32(cur, 22);
    cur.insert(cur.end(), dib.begin(), dib.end());
    return cur;
}

// The tag must have at least four characters. The stated size leaves out the padding byte that
// keeps the next chunk on an even offset.
void PutChunk(Bytes& out, const char* tag, const Bytes& data)
{
    out.insert(out.end(), tag, tag + 4);
    Put32(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1)
        out.push_back(0);
}

// Two frames shown in the order 1, 0, 1 for 6, 12 and 6 jiffies.
Bytes MakeAni(const Bytes& first, const Bytes& second)
{
    Bytes header;
    // Nine values of four bytes give the 36 stated first; then come 2 frames and 3 steps. The step
    // count must match the entries in the rate and sequence lists.
    for (std::uint32_t value : {36u, 2u, 3u, 0u, 0u, 0u, 0u, 10u, 3u})
        Put32(header, value);
    // A list's type is part of its data, so "fram" is counted in the size PutChunk writes, as
    // "ACON" is below.
    Bytes rate, sequence, frames = {'f', 'r', 'a', 'm'};
    for (std::uint32_t value : {6u, 12u, 6u})
        Put32(rate, value);
    for (std::uint32_t value : {1u, 0u, 1u})
        Put32(sequence, value);
    PutChunk(frames, "icon", first);
    PutChunk(frames, "icon", second);
    Bytes body = {'A', 'C', 'O', 'N'};
    PutChunk(body, "anih", header);
    PutChunk(body, "rate", rate);
    PutChunk(body, "seq ", sequence);
    PutChunk(body, "LIST", frames);
    Bytes riff;
    PutChunk(riff, "RIFF", body);
    return riff;
}

// An alpha of 0x80 shows whether the decoder keeps half-transparent pixels as they are.
std::uint32_t Red(int, int) { return 0x80FF0000; }
std::uint32_t Diagonal(int x, int y) { return x == y ? 0xFFFFFF : 0; }
bool Nothing(int, int) { return false; }
bool LeftHalf(int x, int) { return x < 4; }

} // namespace

TEST(CursorFile, StaticCursorsKeepColoursAlphaAndHotSpot)
{
    Win32::CursorFile file;
    ASSERT_TRUE(Win32::DecodeCursorFile(MakeCur(MakeDib(8, 32, Red, Nothing), 8, 3, 5), file));
    ASSERT_EQ(1u, file.frames.size());
    const Win32::CursorImage& image = file.frames[0];
    EXPECT_EQ(8, image.width);
    EXPECT_EQ(8, image.height);
    EXPECT_EQ(3, image.hotX);
    EXPECT_EQ(5, image.hotY);
    EXPECT_EQ(0x80FF0000u, image.pixels[0]);

    // One bit per pixel: the palette gives the colour, the mask the transparency; rows come top first.
    ASSERT_TRUE(Win32::DecodeCursorFile(MakeCur(MakeDib(8, 1, Diagonal, LeftHalf), 8, 0, 0), file));
    const Win32::CursorImage& mono = file.frames[0];
    // Pixel (1, 1) is both white and masked; the mask wins and clears all four channels.
    EXPECT_EQ(0u, mono.pixels[1 * 8 + 1]) << "masked";
    // Rows left in file order would put the white of row 6 at x = 1, so this also proves the flip.
    EXPECT_EQ(0xFFFFFFFFu, mono.pixels[6 * 8 + 6]) << "white on the diagonal";
    EXPECT_EQ(0xFF000000u, mono.pixels[6 * 8 + 5]) << "black elsewhere";
}

TEST(CursorFile, AnimatedCursorsPlayTheirSequenceAtTheirRates)
{
    Bytes first = MakeCur(MakeDib(8, 32, Red, Nothing), 8, 1, 1);
    Bytes second = MakeCur(MakeDib(8, 1, Diagonal, Nothing), 8, 2, 2);
    Win32::CursorFile file;
    ASSERT_TRUE(Win32::DecodeCursorFile(MakeAni(first, second), file));
    ASSERT_EQ(2u, file.frames.size());
    ASSERT_EQ(3u, file.steps.size());
    EXPECT_EQ(1u, file.steps[0].frame);
    EXPECT_EQ(0u, file.steps[1].frame);
    // A jiffy is a sixtieth of a second: 6 * 1000 / 60 = 100 and 12 * 1000 / 60 = 200.
    EXPECT_EQ(100u, file.steps[0].milliseconds);
    EXPECT_EQ(200u, file.steps[1].milliseconds);
}

TEST(CursorFile, EveryCutOfAFileIsRefused)
{
    Bytes cur = MakeCur(MakeDib(8, 1, Diagonal, Nothing), 8, 0, 0);
    Bytes ani = MakeAni(cur, cur);
    Win32::CursorFile file;
    // The lengths run from 0 to one byte short of the whole. The cursor alone has 22 + 40 + 8 + 32
    // + 32 = 134 bytes, which gives 134 cuts.
    for (const Bytes* whole : {&cur, &ani})
        for (std::size_t length = 0; length < whole->size(); ++length)
            EXPECT_FALSE(Win32::DecodeCursorFile(Bytes(whole->begin(), whole->begin() + length), file)) << length;
    Bytes png = cur;
    // The image starts at byte 22, so the PNG signature replaces the DIB's header size.
    std::memcpy(&png[22], "\x89PNG", 4);
    EXPECT_FALSE(Win32::DecodeCursorFile(png, file)) << "PNG images are not decoded";
}

TEST(CursorFile, DamagedShapesAreRefusedOrBounded)
{
    Bytes cur = MakeCur(MakeDib(8, 1, Diagonal, Nothing), 8, 0, 0);
    Win32::CursorFile file;

    // A height of 1 counts the mask only: an image without rows.
    Bytes rowless = cur;
    // The height follows the DIB's size and width fields. Its low byte goes from 16 to 1; the
    // other three are 0 already.
    rowless[22 + 8] = 1;
    EXPECT_FALSE(Win32::DecodeCursorFile(rowless, file));

    // Frame lists nested in frame lists are passed over, however deep: 100000 "LIST" chunks,
    // each holding "fram" and the next, around one icon.
    const int levels = 100000;
    Bytes icon;
    PutChunk(icon, "icon", cur);
    Bytes header;
    for (std::uint32_t value : {36u, 1u, 1u, 0u, 0u, 0u, 0u, 10u, 1u})
        Put32(header, value);
    Bytes riff = {'R', 'I', 'F', 'F'};
    // Sizes are worked out in advance because wrapping with PutChunk would copy the whole content
    // once a level. The terms are "ACON", the header chunk, 12 bytes a level (tag, size, "fram")
    // and the icon chunk.
    Put32(riff, std::uint32_t(4 + 8 + header.size() + levels * 12 + icon.size()));
    riff.insert(riff.end(), {'A', 'C', 'O', 'N'});
    PutChunk(riff, "anih", header);
    for (int level = 0; level < levels; ++level)
    {
        riff.insert(riff.end(), {'L', 'I', 'S', 'T'});
        // The size counts what follows it: the innermost list has 4 + the icon chunk, and each one
        // further out 12 more.
        Put32(riff, std::uint32_t((levels - level - 1) * 12 + 4 + icon.size()));
        riff.insert(riff.end(), {'f', 'r', 'a', 'm'});
    }
    riff.insert(riff.end(), icon.begin(), icon.end());
    EXPECT_FALSE(Win32::DecodeCursorFile(riff, file));

    // A rate beyond any use gives the longest step, not a wrapped-around short one.
    Bytes slow = MakeAni(cur, cur);
    const Bytes rate = {'r', 'a', 't', 'e'};
    // Skipping 8 bytes passes the tag and the size, so the fill hits the first step's rate only.
    // In milliseconds 0xFFFFFFFF jiffies no longer fit 32 bits.
    auto at = std::search(slow.begin(), slow.end(), rate.begin(), rate.end()) + 8;
    std::fill(at, at + 4, 0xFF);
    ASSERT_TRUE(Win32::DecodeCursorFile(slow, file));
    EXPECT_EQ(file.steps[0].milliseconds, 0xFFFFFFFFu);
}

TEST(Cursors, FilesLoadAndSystemCursorsAreShared)
{
    // mkstemp writes the chosen name into this array, so it can't be a pointer to a literal.
    char path[] = "/tmp/kavo-cursor-XXXXXX";
    int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    Bytes cur = MakeCur(MakeDib(8, 32, Red, Nothing), 8, 0, 0);
    ASSERT_EQ(ssize_t(cur.size()), write(descriptor, cur.data(), cur.size()));
    close(descriptor);
    std::wstring widePath(path, path + std::strlen(path));

    HCURSOR loaded = LoadCursorFromFileW(widePath.c_str());
    ASSERT_NE(nullptr, loaded);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(nullptr, arrow);
    EXPECT_EQ(arrow, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(nullptr, LoadCursorW(nullptr, MAKEINTRESOURCEW(1)));

    // SetCursor returns the cursor it replaces, which is how the lines below see what was on
    // screen. The loaded cursor must still be showing when it is destroyed.
    SetCursor(arrow);
    EXPECT_EQ(arrow, SetCursor(loaded));
    EXPECT_TRUE(DestroyCursor(loaded));
    EXPECT_EQ(arrow, SetCursor(arrow)) << "destroying the cursor on screen puts the arrow there";
    EXPECT_FALSE(DestroyCursor(loaded)) << "a handle is destroyed once";
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(arrow, LoadCursorW(nullptr, IDC_ARROW)) << "the shared arrow outlives DestroyCursor";

    std::remove(path);
    EXPECT_EQ(nullptr, LoadCursorFromFileW(widePath.c_str()));
}
