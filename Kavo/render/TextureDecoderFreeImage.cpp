/*
 * Decodes the bytes of a picture into a TextureInfo with FreeImage. Decode has the format detected
 * and the declared size held against the limits before any pixels are asked for; then it loads the
 * picture, checks the size it really got, brings odd depths to 32 bits and copies rows and palette
 * out. Whatever stops it on the way writes an error row and ends in a record without pixels.
 * Bitmaps and memory handles are owned by local objects, so an early return releases them.
 */
#include "Kavo/render/TextureDecoderFreeImage.h"

#include "Kavo/application/Log.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/resources/MemoryStream.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace Kavo
{

namespace
{

// unique_ptr calls this only for a bitmap that is not null, so a failed load needs no check here.
struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// The stream's bytes as FreeImage memory; FreeImage only reads through the handle, whatever its
// signature says.
class PictureMemory
{
public:
    // FreeImage wraps the buffer without copying it, so the stream must outlive this object.
    explicit PictureMemory(const MemoryStream& stream)
        : memory(FreeImage_OpenMemory(const_cast<BYTE*>(stream.GetData()), stream.GetSize()))
    {
    }
    ~PictureMemory() { FreeImage_CloseMemory(memory); }
    // A copy would close the same handle a second time.
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

    FREE_IMAGE_FORMAT DetectFormat() const { return FreeImage_GetFileTypeFromMemory(memory, 0); }
    Bitmap Load(FREE_IMAGE_FORMAT format, int flags) const
    {
        // One handle serves the header read and then the full load. The first leaves the position
        // somewhere inside the picture, so each load has to go back to byte 0.
        FreeImage_SeekMemory(memory, 0, SEEK_SET);
        return Bitmap(FreeImage_LoadFromMemory(format, memory, flags));
    }

private:
    FIMEMORY* memory;
};

// With 64 bits, even the product of two sides of 4294967295 fits without wrapping.
struct PictureSize
{
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// Shifting byte by byte gives the same number on any byte order and needs no alignment: 00 02 00
// 00 gives 512. The casts come before the shifts because a last byte of 0x80 or more would not fit
// a signed int when shifted by 24.
std::uint32_t ReadLittleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

enum class HeaderOutcome
{
    Read,
    Damaged,
    Unchecked, // the format gives its size only with its pixels
};

// The size the picture declares, read without its pixels. FreeImage reads the header alone for most
// formats; DDS, which it cannot, has its size at a fixed place, and KOALA pictures are all alike.
HeaderOutcome ReadDeclaredSize(const PictureMemory& memory, FREE_IMAGE_FORMAT format, const MemoryStream& stream,
                               PictureSize& size)
{
    if (FreeImage_FIFSupportsNoPixels(format))
    {
        // Without pixels, a picture that declares an enormous size costs no pixel memory before
        // the limits are asked.
        const Bitmap header = memory.Load(format, FIF_LOAD_NOPIXELS);
        if (!header)
            return HeaderOutcome::Damaged;
        size = {FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get())};
        return HeaderOutcome::Read;
    }
    if (format == FIF_DDS)
    {
        // "DDS ", then the surface description: its size, flags, height, width.
        if (stream.GetSize() < 20)
            return HeaderOutcome::Damaged;
        // Height comes first in the file, at bytes 12 to 15, and width follows at 16 to 19; hence
        // the minimum of 20 bytes above.
        size = {ReadLittleEndian32(stream.GetData() + 16), ReadLittleEndian32(stream.GetData() + 12)};
        return HeaderOutcome::Read;
    }
    if (format == FIF_KOALA)
    {
        size = {320, 200};
        return HeaderOutcome::Read;
    }
    return HeaderOutcome::Unchecked;
}

std::string Described(const std::string& name)
{
    return name.empty() ? std::string("A picture in memory") : "Texture " + name;
}

std::string FormatName(FREE_IMAGE_FORMAT format)
{
    const char* text = FreeImage_GetFormatFromFIF(format);
    // A std::string must not be built from a null pointer.
    return text ? text : "unknown";
}

// The refusal is a verb phrase that completes the row, as in "Texture a.png (9000 x 10 pixels) has
// more bytes than a texture can hold; it is not loaded".
void ReportRefusal(const std::string& name, const PictureSize& size, const std::string& refusal)
{
    GetLog()->WriteError(Described(name) + " (" + std::to_string(size.width) + " x " + std::to_string(size.height) +
                         " pixels) " + refusal + "; it is not loaded");
}

// The whole picture, once its declared size is within the limits; null, with an error row, otherwise.
Bitmap LoadWithinLimits(const MemoryStream& stream, const std::string& name, const TextureLimits& limits)
{
    if (stream.GetSize() == 0)
    {
        GetLog()->WriteError(Described(name) + " is empty; it is not loaded");
        return nullptr;
    }
    const PictureMemory memory(stream);
    // The format comes from the bytes; the name serves only the messages, so a wrong file
    // extension does not matter here.
    const FREE_IMAGE_FORMAT format = memory.DetectFormat();
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
    {
        GetLog()->WriteError(Described(name) + " is not a picture in a format that can be read; it is not loaded");
        return nullptr;
    }
    PictureSize size;
    switch (ReadDeclaredSize(memory, format, stream, size))
    {
    case HeaderOutcome::Damaged:
        GetLog()->WriteError(Described(name) + " is a damaged " + FormatName(format) + " picture; it is not loaded");
        return nullptr;
    // Loading such a picture just to learn its size would spend the memory the limits are there to
    // bound, so it is refused even if FreeImage could read it.
    case HeaderOutcome::Unchecked:
        GetLog()->WriteError(Described(name) + " is a " + FormatName(format) +
                             " picture, whose size cannot be read before its pixels; it is not loaded");
        return nullptr;
    case HeaderOutcome::Read:
        break;
    }
    // An empty refusal means the size is accepted.
    const std::string refusal = limits.Refusal(size.width, size.height);
    if (!refusal.empty())
    {
        ReportRefusal(name, size, refusal);
        return nullptr;
    }
    // This is the first full decode. It can still fail after a good header, for instance when the
    // pixel data is cut short.
    Bitmap bitmap = memory.Load(format, 0);
    if (!bitmap)
        GetLog()->WriteError(Described(name) + " is a damaged " + FormatName(format) + " picture; it is not loaded");
    return bitmap;
}

// FreeImage cannot take 16-bit greyscale to 32 bits: keep the high byte of each sample.
Bitmap ConvertGrey16To32Bits(FIBITMAP* source)
{
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    Bitmap converted(FreeImage_Allocate(width, height, 32));
    if (!converted)
        return nullptr;
    for (unsigned y = 0; y < height; ++y)
    {
        // FreeImage counts scan lines from the bottom in both bitmaps, so equal y keeps the rows
        // in order.
        const auto* samples = reinterpret_cast<const std::uint16_t*>(FreeImage_GetScanLine(source, y));
        BYTE* pixel = FreeImage_GetScanLine(converted.get(), y);
        for (unsigned x = 0; x < width; ++x, pixel += 4)
        {
            // 0xABCD becomes 0xAB, and samples below 0x0100 become black.
            const BYTE grey = static_cast<BYTE>(samples[x] >> 8);
            pixel[FI_RGBA_BLUE] = pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_RED] = grey;
            pixel[FI_RGBA_ALPHA] = 0xFF;
        }
    }
    return converted;
}

Bitmap ConvertTo32Bits(FIBITMAP* source)
{
    // Other image types go to FreeImage's own conversion, which gives null for those it cannot
    // convert; Decode reports that.
    if (FreeImage_GetImageType(source) == FIT_UINT16)
        return ConvertGrey16To32Bits(source);
    return Bitmap(FreeImage_ConvertTo32Bits(source));
}

// Decode lets only 8, 24 and 32 bits through to here, so the default case stands for 32.
int FormatFromBitsPerPixel(unsigned bitsPerPixel)
{
    switch (bitsPerPixel)
    {
    case 8:
        return RenderTexture::Paletted8;
    case 24:
        return RenderTexture::RGB24;
    default:
        return RenderTexture::RGBA32;
    }
}

// The bit count alone is not enough: a greyscale picture of 32-bit floats also has 32 bits per
// pixel, but its type is not FIT_BITMAP.
bool IsSupportedDepth(FIBITMAP* bitmap)
{
    const unsigned bits = FreeImage_GetBPP(bitmap);
    return FreeImage_GetImageType(bitmap) == FIT_BITMAP && (bits == 8 || bits == 24 || bits == 32);
}

void CopyPalette(FIBITMAP* bitmap, TextureDecoder::TextureInfo& info)
{
    const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    if (!palette)
        return;
    // The record has room for 256 entries, so both counts are capped before they serve as bounds.
    const unsigned colors = std::min(FreeImage_GetColorsUsed(bitmap), 256u);
    const unsigned transparent = std::min(FreeImage_GetTransparencyCount(bitmap), 256u);
    const BYTE* alpha = FreeImage_GetTransparencyTable(bitmap);
    for (unsigned i = 0; i < colors; ++i)
    {
        std::uint8_t* entry = &info.palette[i * 4];
        entry[0] = palette[i].rgbBlue;
        entry[1] = palette[i].rgbGreen;
        entry[2] = palette[i].rgbRed;
    }
    // Alpha is set for all 256 entries, since the transparency table may be shorter than the
    // palette. With a table of 3, entries 0 to 2 take its values and 3 to 255 become opaque;
    // colours past the used ones stay white.
    for (unsigned i = 0; i < 256; ++i)
        info.palette[i * 4 + 3] = alpha && i < transparent ? alpha[i] : 0xFF;
}

TextureDecoder::TextureInfo ReadPixels(FIBITMAP* bitmap, const std::string& name)
{
    TextureDecoder::TextureInfo info;
    const unsigned bits = FreeImage_GetBPP(bitmap);
    const unsigned width = FreeImage_GetWidth(bitmap);
    const unsigned height = FreeImage_GetHeight(bitmap);
    // Both sides must also fit the signed 32-bit fields of info.size, or the casts below would
    // change them.
    const std::optional<std::uint32_t> byteSize = PixelByteSize(width, height, bits);
    if (!byteSize || width > std::numeric_limits<std::int32_t>::max() ||
        height > std::numeric_limits<std::int32_t>::max())
    {
        ReportRefusal(name, {width, height}, "has more bytes than a texture can hold");
        return info;
    }
    // The record's rows have no padding, while FreeImage pads its own to 4 bytes: a 24-bit row of
    // 5 pixels takes 15 bytes here and 16 there. Dividing first loses nothing, as the depth is a
    // multiple of 8.
    const unsigned pitch = bits / 8 * width;
    info.size = IntegerVector(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    info.pixelFormat = FormatFromBitsPerPixel(bits);
    info.bitsPerPixel = bits;
    info.byteSize = *byteSize;
    info.pixels = std::make_shared<std::vector<std::uint8_t>>(info.byteSize);
    // FreeImage writes pitch times height bytes into the buffer without knowing its size. The
    // final TRUE puts the top row first, as TextureInfo wants it, though the bitmap is stored
    // bottom row first.
    FreeImage_ConvertToRawBits(info.pixels->data(), bitmap, static_cast<int>(pitch), bits, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    if (info.pixelFormat == RenderTexture::Paletted8)
        CopyPalette(bitmap, info);
    return info;
}

} // namespace

// Pairs with the destructor, so the library's format plugins are available for as long as a
// decoder exists.
TextureDecoderFreeImage::TextureDecoderFreeImage()
{
    FreeImage_Initialise(FALSE);
}

TextureDecoderFreeImage::~TextureDecoderFreeImage()
{
    FreeImage_DeInitialise();
}

TextureDecoder::TextureInfo TextureDecoderFreeImage::Decode(const MemoryStream& stream, const std::string& name,
                                                            const TextureLimits& limits)
{
    Bitmap bitmap = LoadWithinLimits(stream, name, limits);
    if (!bitmap)
        return TextureInfo();
    // A decoder may make more of the picture than its header said.
    const PictureSize size{FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get())};
    // This comes before any conversion, so the 32-bit copy is made only for a picture of accepted
    // size.
    const std::string refusal = limits.Refusal(size.width, size.height);
    if (!refusal.empty())
    {
        ReportRefusal(name, size, refusal);
        return TextureInfo();
    }
    if (!IsSupportedDepth(bitmap.get()))
    {
        GetLog()->WriteWarning("Image has unsupported pixel format. Converting to RGBA8888");
        // The old bitmap is unloaded by the assignment, after the new one has been made from it.
        // Pictures of 1, 4 or 16 bits per pixel pass through here and leave with 32.
        bitmap = ConvertTo32Bits(bitmap.get());
        if (!bitmap)
        {
            GetLog()->WriteError("Image pixel format cannot be converted to RGBA8888");
            return TextureInfo();
        }
    }
    return ReadPixels(bitmap.get(), name);
}

} // namespace Kavo
