#include "Kavo/render/TextureDecoderFreeImage.h"

#include "Kavo/application/Log.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/resources/MemoryStream.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>

namespace Kavo
{

namespace
{

struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

Bitmap LoadBitmap(const MemoryStream& stream)
{
    if (stream.GetSize() == 0)
        return nullptr;
    // FreeImage only reads through the handle, whatever its signature says.
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(stream.GetData()), stream.GetSize());
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
    Bitmap bitmap;
    if (format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format))
        bitmap.reset(FreeImage_LoadFromMemory(format, memory, 0));
    FreeImage_CloseMemory(memory);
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
        const auto* samples = reinterpret_cast<const std::uint16_t*>(FreeImage_GetScanLine(source, y));
        BYTE* pixel = FreeImage_GetScanLine(converted.get(), y);
        for (unsigned x = 0; x < width; ++x, pixel += 4)
        {
            const BYTE grey = static_cast<BYTE>(samples[x] >> 8);
            pixel[FI_RGBA_BLUE] = pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_RED] = grey;
            pixel[FI_RGBA_ALPHA] = 0xFF;
        }
    }
    return converted;
}

Bitmap ConvertTo32Bits(FIBITMAP* source)
{
    if (FreeImage_GetImageType(source) == FIT_UINT16)
        return ConvertGrey16To32Bits(source);
    return Bitmap(FreeImage_ConvertTo32Bits(source));
}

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
    for (unsigned i = 0; i < 256; ++i)
        info.palette[i * 4 + 3] = alpha && i < transparent ? alpha[i] : 0xFF;
}

TextureDecoder::TextureInfo ReadPixels(FIBITMAP* bitmap)
{
    TextureDecoder::TextureInfo info;
    const unsigned bits = FreeImage_GetBPP(bitmap);
    const unsigned width = FreeImage_GetWidth(bitmap);
    const unsigned height = FreeImage_GetHeight(bitmap);
    const unsigned pitch = bits / 8 * width;
    info.size = IntegerVector(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    info.pixelFormat = FormatFromBitsPerPixel(bits);
    info.bitsPerPixel = bits;
    info.byteSize = pitch * height;
    info.pixels = std::make_shared<std::vector<std::uint8_t>>(info.byteSize);
    FreeImage_ConvertToRawBits(info.pixels->data(), bitmap, static_cast<int>(pitch), bits, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    if (info.pixelFormat == RenderTexture::Paletted8)
        CopyPalette(bitmap, info);
    return info;
}

} // namespace

TextureDecoderFreeImage::TextureDecoderFreeImage()
{
    FreeImage_Initialise(FALSE);
}

TextureDecoderFreeImage::~TextureDecoderFreeImage()
{
    FreeImage_DeInitialise();
}

TextureDecoder::TextureInfo TextureDecoderFreeImage::Decode(const MemoryStream& stream)
{
    Bitmap bitmap = LoadBitmap(stream);
    if (!bitmap || FreeImage_GetWidth(bitmap.get()) == 0 || FreeImage_GetHeight(bitmap.get()) == 0)
        return TextureInfo();
    if (!IsSupportedDepth(bitmap.get()))
    {
        GetLog()->WriteWarning("Image has unsupported pixel format. Converting to RGBA8888");
        bitmap = ConvertTo32Bits(bitmap.get());
        if (!bitmap)
        {
            GetLog()->WriteError("Image pixel format cannot be converted to RGBA8888");
            return TextureInfo();
        }
    }
    return ReadPixels(bitmap.get());
}

} // namespace Kavo
