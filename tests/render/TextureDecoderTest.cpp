/*
 * Runs encoded pictures through the decoder list and checks the records that come out: size,
 * format, byte count, pixels and palette, or an empty record when a picture is refused. Fixture
 * files go through ReadFixture and DecodeFixture, and PixelAt reads single pixels back. The
 * refusal tests also build small files in memory and compare the logged rows, since the reason for
 * a refusal is told only there. The last test checks the byte size arithmetic by itself.
 */
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureDecoderFreeImage.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/resources/FileStream.h"
#include "Kavo/resources/MemoryStream.h"
#include "tests/render/HostilePictures.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

using Kavo::RenderTexture;
using TextureInfo = Kavo::TextureDecoder::TextureInfo;
using Bgra = std::array<int, 4>;

std::unique_ptr<Kavo::MemoryStream> ReadFixture(const std::string& name)
{
    // KAVO_TEST_DATA is a string that the build has to define as the folder of the test data.
    Kavo::FileStream file(std::string(KAVO_TEST_DATA) + "/textures/" + name);
    return std::make_unique<Kavo::MemoryStream>(file);
}

// The list and the stream are gone when the caller reads the record, so the record has to keep its
// pixels alive by itself. No name is passed here; tests that check the name in a log row call
// Decode themselves.
TextureInfo DecodeFixture(const std::string& name)
{
    Kavo::TextureDecoderList decoders;
    return decoders.Decode(*ReadFixture(name));
}

// B, G, R and A of the pixel (A 255 for 24 bits).
Bgra PixelAt(const TextureInfo& info, int x, int y)
{
    // Meant for 24 and 32 bits only: with 8 bits the next three pixels would be read as channels.
    const unsigned bytes = info.bitsPerPixel / 8;
    // Rows follow each other without padding: pixel (3, 1) of a picture 4 wide at 24 bits starts
    // at byte (1 * 4 + 3) * 3 = 21. Nothing checks the range, so x and y must lie inside the
    // picture.
    const std::uint8_t* pixel = info.pixels->data() + (y * info.size.x + x) * bytes;
    return {pixel[0], pixel[1], pixel[2], bytes == 4 ? pixel[3] : 255};
}

// What one fixture file must decode to. hasAlpha decides only what is expected of the transparent
// pixel at (1, 1).
struct FormatCase
{
    const char* file;
    int format;
    unsigned bitsPerPixel;
    bool hasAlpha;
};

class DecodingEachFormat : public ::testing::TestWithParam<FormatCase>
{
};

// Every fixture holds the same picture: top row red, green, blue, white; bottom row black,
// transparent (black where there is no alpha), grey, yellow. Row 0 is the top row.
TEST_P(DecodingEachFormat, GivesTheRowsTopDownInBgrOrder)
{
    const FormatCase& expected = GetParam();
    TextureInfo info = DecodeFixture(expected.file);
    ASSERT_TRUE(info.HasPixels());
    EXPECT_EQ(info.size, Kavo::IntegerVector(4, 2));
    EXPECT_EQ(info.pixelFormat, expected.format);
    EXPECT_EQ(info.bitsPerPixel, expected.bitsPerPixel);
    // 32 bytes at 32 bits and 24 bytes at 24 bits, so there is no room for row padding.
    EXPECT_EQ(info.byteSize, expected.bitsPerPixel / 8 * 4 * 2);
    // Has to stop the test on failure, because PixelAt below would read beyond a shorter buffer.
    ASSERT_EQ(info.pixels->size(), info.byteSize);
    EXPECT_EQ(PixelAt(info, 0, 0), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(info, 1, 0), (Bgra{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(info, 2, 0), (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(info, 3, 0), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(info, 0, 1), (Bgra{0, 0, 0, 255}));
    // Only the alpha is compared, so the colour under a transparent pixel is left open.
    EXPECT_EQ(PixelAt(info, 1, 1)[3], expected.hasAlpha ? 0 : 255);
    EXPECT_EQ(PixelAt(info, 2, 1), (Bgra{128, 128, 128, 255}));
    EXPECT_EQ(PixelAt(info, 3, 1), (Bgra{0, 255, 255, 255}));
}

// The last file is the one the loader tests use to show that the content, not the extension,
// decides the format.
INSTANTIATE_TEST_SUITE_P(Fixtures, DecodingEachFormat,
                         ::testing::Values(FormatCase{"rgba.png", RenderTexture::RGBA32, 32, true},
                                           FormatCase{"rgb.png", RenderTexture::RGB24, 24, false},
                                           FormatCase{"box.bmp", RenderTexture::RGB24, 24, false},
                                           FormatCase{"box.dib", RenderTexture::RGB24, 24, false},
                                           FormatCase{"box.tga", RenderTexture::RGBA32, 32, true},
                                           FormatCase{"box.dds", RenderTexture::RGBA32, 32, true},
                                           FormatCase{"order/Disguised.tga", RenderTexture::RGBA32, 32, true}));

// JPEG is lossy, so the colours are compared with wide margins instead of exact values. Rows 2 and
// 13 lie well inside the two halves of 16 rows, away from the edge where the colours bleed.
// Channel 2 is red and channel 0 blue: the top must be red and the bottom blue.
TEST(TextureDecoding, JpegKeepsItsTopHalfOnTop)
{
    TextureInfo info = DecodeFixture("box.jpg");
    ASSERT_TRUE(info.HasPixels());
    EXPECT_EQ(info.size, Kavo::IntegerVector(16, 16));
    EXPECT_EQ(info.pixelFormat, RenderTexture::RGB24);
    const Bgra top = PixelAt(info, 8, 2);
    const Bgra bottom = PixelAt(info, 8, 13);
    EXPECT_GT(top[2], 200);
    EXPECT_LT(top[0], 60);
    EXPECT_GT(bottom[0], 200);
    EXPECT_LT(bottom[2], 60);
}

TEST(TextureDecoding, PalettedImageTakesTheTransparencyOfItsFirstEntries)
{
    TextureInfo info = DecodeFixture("palette.png");
    ASSERT_TRUE(info.HasPixels());
    EXPECT_EQ(info.pixelFormat, RenderTexture::Paletted8);
    EXPECT_EQ(info.bitsPerPixel, 8u);
    // One byte per pixel, and each is an index into the palette, not a colour.
    EXPECT_EQ(std::vector<std::uint8_t>(info.pixels->begin(), info.pixels->end()),
              (std::vector<std::uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
    // The palette holds four bytes per entry in the order B, G, R, A, so entry 255 takes bytes
    // 1020 to 1023.
    const auto entry = [&info](int i) {
        return Bgra{info.palette[i * 4], info.palette[i * 4 + 1], info.palette[i * 4 + 2], info.palette[i * 4 + 3]};
    };
    EXPECT_EQ(entry(0), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(entry(1), (Bgra{0, 0, 255, 128}));
    EXPECT_EQ(entry(2), (Bgra{0, 255, 0, 255}));
    EXPECT_EQ(entry(3), (Bgra{255, 0, 0, 255}));
    // An entry behind the ones with transparency must be opaque.
    EXPECT_EQ(entry(255)[3], 255);
}

// greys holds the first four pixels in row order: the whole of a 2 x 2 picture, but only the top
// row of one that is 4 wide.
struct ConvertedCase
{
    const char* file;
    Kavo::IntegerVector size;
    std::array<int, 4> greys;
};

class DecodingOtherDepths : public ::testing::TestWithParam<ConvertedCase>
{
};

TEST_P(DecodingOtherDepths, AreConvertedTo32BitsWithOneWarning)
{
    // Has to exist before the decoding, whose warning is counted below.
    KavoTest::LogCapture log;
    const ConvertedCase& expected = GetParam();
    TextureInfo info = DecodeFixture(expected.file);
    ASSERT_TRUE(info.HasPixels());
    EXPECT_EQ(info.size, expected.size);
    EXPECT_EQ(info.pixelFormat, RenderTexture::RGBA32);
    EXPECT_EQ(info.bitsPerPixel, 32u);
    for (int i = 0; i < 4; ++i)
    {
        // Turns the running index into a position: for a width of 2, pixel 3 is (1, 1); for a
        // width of 4 it is (3, 0).
        const int x = i % expected.size.x;
        const int y = i / expected.size.x;
        const int grey = expected.greys[i];
        EXPECT_EQ(PixelAt(info, x, y), (Bgra{grey, grey, grey, 255})) << "pixel " << i;
    }
    EXPECT_EQ(log.WarningCount(), 1u);
    EXPECT_TRUE(log.Contains("Image has unsupported pixel format. Converting to RGBA8888"));
    EXPECT_EQ(log.ErrorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodingOtherDepths,
                         ::testing::Values(ConvertedCase{"mono.bmp", {4, 2}, {255, 0, 255, 0}},
                                           // 16-bit grey, which FreeImage itself cannot convert.
                                           ConvertedCase{"grey16.png", {2, 2}, {0, 0x80, 0xFF, 0xFF}}));

TEST(TextureDecoding, BytesThatAreNoImageGiveAnEmptyRecord)
{
    // The third case is the PNG signature and the head of its first chunk, cut off before the
    // chunk's data. It holds zero bytes, so its length of 16 is given; without it the string would
    // end at the first zero, after 8 bytes.
    const std::string cases[] = {"", "not an image at all", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)};
    Kavo::TextureDecoderList decoders;
    for (const std::string& bytes : cases)
    {
        Kavo::MemoryStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        TextureInfo info = decoders.Decode(stream);
        EXPECT_FALSE(info.HasPixels()) << bytes;
        EXPECT_EQ(info.size, Kavo::IntegerVector(0, 0));
        EXPECT_EQ(info.byteSize, 0u);
        // The same stream is used a second time, now through the call that would make a texture;
        // it must give null instead of an empty texture.
        EXPECT_EQ(decoders.LoadTexture(stream), nullptr);
    }
}

// Files of a few dozen bytes that declare pictures of billions of pixels, and files that are no
// pictures: each gives an empty record and one error row naming the file (and the declared size,
// where there is one), and nothing near the declared size is ever allocated.
TEST(TextureDecoding, HostilePicturesAreRefusedBeforeTheirPixelsAreAllocated)
{
    using namespace KavoTest::HostilePictures;
    struct Case
    {
        const char* name;
        std::string bytes;
        // The start of the expected error row; for a row that ends in "pixels)" the budget text
        // below must follow.
        const char* row;
    };
    // 16777216 is 4096 x 4096, so a picture of 16384 x 16384 is sixteen times over the budget.
    const std::string budget = " has more than the 16777216 pixels a texture may have; it is not loaded";
    // The cut PNG keeps 20 bytes: 8 of signature, 8 of chunk head and 4 of width. The height is
    // missing, so no size can be reported and the row calls the file damaged.
    const Case cases[] = {
        // 37838 x 37838 x 3 bytes wraps to 175 KB in 32 bits.
        {"wrap.png", Png(37838, 37838, PngRgb), "Texture wrap.png (37838 x 37838 pixels)"},
        {"demo.png", Png(16384, 16384, PngRgba), "Texture demo.png (16384 x 16384 pixels)"},
        {"tiny.bmp", Bmp(30000, 30000), "Texture tiny.bmp (30000 x 30000 pixels)"},
        {"tiny.tga", Tga(65535, 65535), "Texture tiny.tga (65535 x 65535 pixels)"},
        {"tiny.dds", Dds(65535, 65535), "Texture tiny.dds (65535 x 65535 pixels)"},
        {"tiny.psd", Psd(30000, 30000), "Texture tiny.psd (30000 x 30000 pixels)"},
        {"tiny.gif", Gif(65535, 65535),
         "Texture tiny.gif is a GIF picture, whose size cannot be read before its pixels; it is not loaded"},
        {"text.png", "This is a text file, not a picture.\n",
         "Texture text.png is not a picture in a format that can be read; it is not loaded"},
        {"cut.png", Png(64, 64, PngRgb).substr(0, 20), "Texture cut.png is a damaged PNG picture; it is not loaded"},
        {"empty.png", "", "Texture empty.png is empty; it is not loaded"},
    };
    Kavo::TextureDecoderList decoders;
    for (const Case& c : cases)
    {
        const Kavo::MemoryStream stream(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        // A new capture for each case, so that the count of one and the last row belong to this
        // picture alone.
        KavoTest::LogCapture log;
        TextureInfo info;
        {
            // Any block beyond the budget's bytes ends the test; a refusal needs little (some of
            // FreeImage's format tests take a megabyte).
            KavoTest::AllocationWatch watch(Kavo::TextureLimits::DefaultPixelBudget * 4);
            info = decoders.Decode(stream, c.name);
            // The peak has to be read while the watch still exists. Where it is not watching, only
            // this check is left out. The bound of 4u << 20 is 4194304 bytes, far below the size
            // of the declared pixels.
            if (watch.IsWatching())
                EXPECT_LT(watch.PeakBytes(), 4u << 20) << c.name;
        }
        EXPECT_FALSE(info.HasPixels()) << c.name;
        EXPECT_EQ(info.byteSize, 0u) << c.name;
        ASSERT_EQ(log.ErrorCount(), 1u) << c.name;
        const std::string row = log.Rows().back().message;
        // Position 0 means that the row begins with the expected text, not just that it contains
        // it.
        EXPECT_EQ(row.find(c.row), 0u) << row;
        // Rows about the size are compared to their very end; the others are checked only by how
        // they begin.
        if (std::string(c.row).find("pixels)") != std::string::npos)
            EXPECT_EQ(row.substr(std::string(c.row).size()), budget) << row;
    }
}

// The device's largest side and the pixel budget are bounds that a picture may meet exactly.
TEST(TextureDecoding, PicturesUpToTheLimitsDecode)
{
    struct Case
    {
        const char* file;
        std::uint64_t pixelBudget;
        std::uint32_t largestSide;
        const char* refusal; // null when the picture decodes
    };
    // The cases sit on both sides of each bound. rgba.png has 4 x 2 = 8 pixels, so a budget of 8
    // passes and 7 does not, and a largest side of 4 passes and 3 does not. box.jpg has 16 x 16 =
    // 256 pixels. A largest side of 0 sets no bound, as box.dds decodes with it.
    const Case cases[] = {
        {"rgba.png", 8, 4, nullptr},
        {"rgba.png", 7, 0, "Texture rgba.png (4 x 2 pixels) has more than the 7 pixels a texture may have"},
        {"rgba.png", 8, 3, "Texture rgba.png (4 x 2 pixels) is wider or taller than the 3 pixels the render device takes"},
        {"box.dds", 8, 0, nullptr},
        {"box.dds", 7, 0, "Texture box.dds (4 x 2 pixels) has more than the 7 pixels"},
        {"box.jpg", 256, 16, nullptr},
        {"box.jpg", 255, 16, "Texture box.jpg (16 x 16 pixels) has more than the 255 pixels"},
    };
    for (const Case& c : cases)
    {
        // Limits belong to a list, so each case gets its own and inherits nothing from the one
        // before.
        Kavo::TextureDecoderList decoders;
        Kavo::TextureLimits limits;
        limits.pixelBudget = c.pixelBudget;
        limits.largestSide = c.largestSide;
        decoders.SetLimits(limits);
        KavoTest::LogCapture log;
        const TextureInfo info = decoders.Decode(*ReadFixture(c.file), c.file);
        EXPECT_EQ(info.HasPixels(), c.refusal == nullptr) << c.file << " " << c.pixelBudget;
        // Meeting a limit exactly must not log an error either.
        EXPECT_EQ(log.ErrorCount(), c.refusal ? 1u : 0u) << c.file << " " << c.pixelBudget;
        if (c.refusal)
            EXPECT_TRUE(log.Contains(c.refusal)) << c.refusal;
    }
}

TEST(TextureDecoding, ByteSizesThatDoNotFitAreRefusedNotWrapped)
{
    // The first case is plain: 4 * 2 * 32 / 8 = 32 bytes. 37838 x 37838 at 24 bits needs
    // 4295142732 bytes, just over what 32 bits can hold.
    EXPECT_EQ(Kavo::PixelByteSize(4, 2, 32), std::optional<std::uint32_t>(32));
    EXPECT_EQ(Kavo::PixelByteSize(37838, 37838, 24), std::nullopt);
    // These products do not even fit 64 bits: 2^32 * 2^32 is 2^64, which would wrap to 0 and look
    // like a small picture.
    EXPECT_EQ(Kavo::PixelByteSize(1ull << 32, 1ull << 32, 8), std::nullopt);
    EXPECT_EQ(Kavo::PixelByteSize(1ull << 40, 1ull << 30, 32), std::nullopt);
    // 65535 * 65535 is 4294836225, which still fits below 2^32, so a large size alone is no reason
    // to refuse.
    EXPECT_EQ(Kavo::PixelByteSize(65535, 65535, 8), std::optional<std::uint32_t>(65535u * 65535u));
    // 4 bits are not a whole byte per pixel, so this is refused although the eight pixels would
    // fill exactly 4 bytes.
    EXPECT_EQ(Kavo::PixelByteSize(4, 2, 4), std::nullopt);
}

} // namespace
