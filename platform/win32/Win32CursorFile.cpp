// Decoding of cursor files: .cur (an icon directory of DIB images with hot spots) and .ani (a RIFF
// "ACON" list of such files with frame rates and an optional sequence). Every offset and length is
// checked against the bytes there are.

#include "platform/win32/Win32Sdl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// A view of bytes owned elsewhere. U16 and U32 read little-endian numbers without a check, so
// callers first make sure of the room with Has; Tag checks for itself.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;

    // Compares the length with what is left after the offset, because offset + length could wrap
    // around.
    bool Has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
    std::uint16_t U16(std::size_t offset) const { return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8); }
    std::uint32_t U32(std::size_t offset) const
    {
        return static_cast<std::uint32_t>(data[offset]) | static_cast<std::uint32_t>(data[offset + 1]) << 8 |
               static_cast<std::uint32_t>(data[offset + 2]) << 16 | static_cast<std::uint32_t>(data[offset + 3]) << 24;
    }
    bool Tag(std::size_t offset, const char* tag) const { return Has(offset, 4) && std::memcmp(data + offset, tag, 4) == 0; }
};

// Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, which take 8 words
// or 32 bytes, 30 of them pixels.
std::size_t RowBytes(std::size_t width, unsigned bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// The colour of pixel x of a row of a DIB with a palette (1, 4 or 8 bits) or without (24, 32 bits).
std::uint32_t PixelOf(const Reader& dib, std::size_t row, std::size_t x, unsigned bitCount, std::size_t palette,
                      std::size_t colours)
{
    if (bitCount == 32)
        return dib.U32(row + x * 4);
    // The bytes are stored blue, green, red; such pixels carry no alpha and are made opaque.
    if (bitCount == 24)
        return 0xFF000000u | dib.data[row + x * 3] | dib.data[row + x * 3 + 1] << 8 | dib.data[row + x * 3 + 2] << 16;
    std::size_t bit = x * bitCount;
    // The leftmost pixel sits in the highest bits. With 4 bits, pixel 2 starts at bit 8: byte 1,
    // shifted by 4, the upper half; pixel 3 is shifted by 0.
    unsigned index = (dib.data[row + bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
    // An index beyond a short palette gives opaque black instead of reading the bytes that follow
    // the palette.
    if (index >= colours)
        return 0xFF000000u;
    return 0xFF000000u | (dib.U32(palette + index * 4) & 0xFFFFFF);
}

// Turns an uncompressed DIB followed by its 1-bit mask into ARGB pixels, top row first. The sizes
// are checked before the pixels are allocated, which keeps an image to 256 x 256 at most.
bool DecodeDib(const Reader& dib, Win32::CursorImage& image)
{
    if (!dib.Has(0, 40) || dib.U32(0) < 40)
        return false;
    std::int32_t width = static_cast<std::int32_t>(dib.U32(4));
    std::int32_t doubledHeight = static_cast<std::int32_t>(dib.U32(8));
    unsigned bitCount = dib.U16(14);
    // The height counts the image and its mask: below 2 there is no row of image.
    if (width <= 0 || width > 256 || doubledHeight < 2 || doubledHeight > 512 || dib.U32(16) != 0)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(doubledHeight) / 2;
    // A stored count of 0 means the full palette, such as 256 colours for 8 bits.
    std::size_t colours = bitCount <= 8 ? (dib.U32(32) ? dib.U32(32) : 1u << bitCount) : 0;
    if (bitCount <= 8 && colours > (1u << bitCount))
        return false;
    // The palette follows the header at the size the header states, so headers longer than 40
    // bytes work too.
    std::size_t palette = dib.U32(0);
    std::size_t pixels = palette + colours * 4;
    std::size_t mask = pixels + RowBytes(w, bitCount) * h;
    // The mask comes last, so finding its end within the bytes also covers the palette and pixel
    // rows that PixelOf reads unchecked. A 32 x 32 image of 8 bits with a 40-byte header has its
    // pixels at 1064 and its mask at 2088, and needs 2216 bytes.
    if (!dib.Has(mask, RowBytes(w, 1) * h))
        return false;
    image.width = width;
    image.height = static_cast<int>(h);
    image.pixels.assign(w * h, 0);
    // Settled only after the last pixel, which is why an image without alpha needs the second pass
    // below. One nonzero alpha byte is enough for the image's own alpha to count instead of the
    // mask.
    bool hasAlpha = false;
    for (std::size_t y = 0; y < h; ++y)
    {
        // DIB rows are stored bottom up, so the top row is read from the end.
        std::size_t row = pixels + (h - 1 - y) * RowBytes(w, bitCount);
        std::size_t maskRow = mask + (h - 1 - y) * RowBytes(w, 1);
        for (std::size_t x = 0; x < w; ++x)
        {
            std::uint32_t colour = PixelOf(dib, row, x, bitCount, palette, colours);
            // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1. Below 32 bits a
            // set bit clears the pixel, whatever its colour.
            bool transparent = (dib.data[maskRow + x / 8] >> (7 - x % 8)) & 1;
            hasAlpha |= bitCount == 32 && (colour >> 24) != 0;
            if (bitCount != 32)
                colour = transparent ? 0 : colour;
            else if (!hasAlpha && transparent)
                colour &= 0x00FFFFFF;
            image.pixels[y * w + x] = colour;
        }
    }
    // A 32-bit image without any alpha takes its transparency from the mask.
    if (bitCount == 32 && !hasAlpha)
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
        {
            // The index is split into row and column again: with a width of 32, pixel 70 is row 2,
            // column 6.
            std::size_t maskRow = mask + (h - 1 - i / w) * RowBytes(w, 1);
            bool transparent = (dib.data[maskRow + (i % w) / 8] >> (7 - (i % w) % 8)) & 1;
            image.pixels[i] = transparent ? 0 : image.pixels[i] | 0xFF000000u;
        }
    return true;
}

// The entry to show: the one nearest to 32 x 32, the deepest colours among equals.
std::size_t ChooseEntry(const Reader& file, std::size_t count)
{
    // The caller has checked that there is at least one entry and that all of them lie within the
    // bytes.
    std::size_t best = 0;
    long bestScore = -1;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::size_t entry = 6 + i * 16;
        long size = file.data[entry] ? file.data[entry] : 256;
        // A width of 32 scores 100000, 48 scores 98400 and a stored 0, read as 256, scores 77600,
        // each plus the entry's third byte. On a tie the earlier entry stays.
        long score = 100000 - std::labs(size - 32) * 100 + file.data[entry + 2];
        if (score > bestScore)
            bestScore = score, best = i;
    }
    return best;
}

bool DecodeCur(const Reader& file, Win32::CursorImage& image)
{
    // Type 1 is an icon and type 2 a cursor; both are taken, as the hot spot below allows for
    // either.
    if (!file.Has(0, 6) || file.U16(0) != 0 || (file.U16(2) != 1 && file.U16(2) != 2))
        return false;
    std::size_t count = file.U16(4);
    if (count == 0 || !file.Has(6, count * 16))
        return false;
    std::size_t entry = 6 + ChooseEntry(file, count) * 16;
    std::size_t length = file.U32(entry + 8), offset = file.U32(entry + 12);
    if (!file.Has(offset, length))
        return false;
    // The new view covers just this entry, so the DIB's offsets count from its start and cannot
    // reach into a neighbour.
    if (!DecodeDib({file.data + offset, length}, image))
        return false;
    bool cursor = file.U16(2) == 2;
    // A hot spot outside the image is pulled to its edge: 40 becomes 31 in a width of 32. In an
    // icon these fields hold something else, so the centre is used, here 16.
    image.hotX = cursor ? std::min<int>(file.U16(entry + 4), image.width - 1) : image.width / 2;
    image.hotY = cursor ? std::min<int>(file.U16(entry + 6), image.height - 1) : image.height / 2;
    return true;
}

struct AniChunks
{
    std::uint32_t frameCount = 0, stepCount = 0, jiffies = 0, flags = 0;
    // Views into the file's bytes, valid only while those bytes are.
    std::vector<Reader> icons;
    std::vector<std::uint32_t> rates, sequence;
};

std::vector<std::uint32_t> ReadNumbers(const Reader& chunk)
{
    std::vector<std::uint32_t> numbers;
    // One to three bytes left over at the end are ignored.
    for (std::size_t offset = 0; chunk.Has(offset, 4); offset += 4)
        numbers.push_back(chunk.U32(offset));
    return numbers;
}

// The frames' "LIST" is read where the file holds it; one nested inside it is no part of the
// format and is passed over (descending into each would let a file nest deeper than the stack).
bool ReadAniChunks(const Reader& riff, std::size_t begin, std::size_t end, AniChunks& chunks, bool inList = false)
{
    for (std::size_t offset = begin; offset + 8 <= end; )
    {
        std::size_t length = riff.U32(offset + 4);
        // A chunk that claims more than its list or the file holds fails the whole file.
        if (!riff.Has(offset + 8, length) || offset + 8 + length > end)
            return false;
        Reader chunk{riff.data + offset + 8, length};
        // 36 bytes reach to the end of the flags. A shorter header is passed over, the flags stay
        // 0 and DecodeAni refuses the file.
        if (riff.Tag(offset, "anih") && length >= 36)
        {
            chunks.frameCount = chunk.U32(4), chunks.stepCount = chunk.U32(8);
            chunks.jiffies = chunk.U32(28), chunks.flags = chunk.U32(32);
        }
        else if (riff.Tag(offset, "rate"))
            chunks.rates = ReadNumbers(chunk);
        else if (riff.Tag(offset, "seq "))
            chunks.sequence = ReadNumbers(chunk);
        else if (riff.Tag(offset, "icon"))
            chunks.icons.push_back(chunk);
        else if (riff.Tag(offset, "LIST") && chunk.Tag(0, "fram") && !inList)
        {
            // Starts 12 bytes on, after the tag, the length and "fram".
            if (!ReadAniChunks(riff, offset + 12, offset + 8 + length, chunks, true))
                return false;
        }
        // Chunks are padded to an even length: one of 5 bytes moves the offset by 14.
        offset += 8 + length + (length & 1);
    }
    return true;
}

bool DecodeAni(const Reader& file, Win32::CursorFile& cursor)
{
    if (!file.Tag(0, "RIFF") || !file.Tag(8, "ACON"))
        return false;
    // The stored length counts from byte 8; the smaller of it and the real size is used, so a
    // wrong one cannot lead past the bytes.
    std::size_t end = std::min<std::size_t>(file.size, std::size_t{8} + file.U32(4));
    AniChunks chunks;
    if (!ReadAniChunks(file, 12, end, chunks) || chunks.icons.empty() || !(chunks.flags & 1))
        return false;
    for (const Reader& icon : chunks.icons)
    {
        Win32::CursorImage image;
        if (!DecodeCur(icon, image))
            return false;
        cursor.frames.push_back(std::move(image));
    }
    std::size_t steps = chunks.stepCount ? chunks.stepCount : cursor.frames.size();
    for (std::size_t step = 0; step < steps; ++step)
    {
        // A step without a sequence entry shows the frame of its own number, and one without a
        // rate takes the header's.
        std::size_t frame = step < chunks.sequence.size() ? chunks.sequence[step] : step;
        std::uint32_t jiffies = step < chunks.rates.size() ? chunks.rates[step] : chunks.jiffies;
        // This also bounds the loop: past the sequence the step number is the frame, so a huge
        // step count soon fails here.
        if (frame >= cursor.frames.size())
            return false;
        // A rate counts sixtieths of a second: 10 gives 166 ms. 0 is raised to 1, or 16 ms, so the
        // cycle AnimateCurrentCursor divides by is not 0. The product is made in 64 bits because
        // large rates would overflow 32.
        const std::uint64_t milliseconds = std::max<std::uint64_t>(1, jiffies) * 1000 / 60;
        cursor.steps.push_back({frame, static_cast<std::uint32_t>(std::min<std::uint64_t>(milliseconds, std::numeric_limits<std::uint32_t>::max()))});
    }
    return true;
}

} // namespace

namespace Win32
{

bool DecodeCursorFile(const std::vector<std::uint8_t>& bytes, CursorFile& file)
{
    // Earlier contents are dropped first. After a failure the file may hold some of the frames, so
    // it is to be used only when true is returned.
    file = CursorFile();
    Reader reader{bytes.data(), bytes.size()};
    if (reader.Tag(0, "RIFF"))
        return DecodeAni(reader, file);
    CursorImage image;
    if (!DecodeCur(reader, image))
        return false;
    file.frames.push_back(std::move(image));
    file.steps.push_back({0, 0});
    return true;
}

} // namespace Win32
