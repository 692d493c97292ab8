/*
 * Creates a single-level Direct3D 9 texture at construction and fills it from system memory on
 * Upload. An upload passes through a description check, a lock, the copy that suits the pixel
 * format, the unlock, and then the palette and alpha mask. Both texture pointers may stay null, so
 * code that locks them tests them first. The stored size and format steer every copy, and source
 * rows are taken as packed without padding.
 */
#include "Kavo/render/RenderTextureDX9.h"

#include "Kavo/render/RenderDeviceDX9.h"

#include <cstring>
#include <utility>

namespace Kavo
{
namespace
{

// Palette indices are stored as luminance: index 7 is sampled as 7/255, and the colours come from
// the separate palette texture. A format not listed here gets 32 bits with alpha.
D3DFORMAT Direct3DFormatOf(int pixelFormat)
{
    switch (pixelFormat)
    {
    case RenderTexture::RGB24: return D3DFMT_X8R8G8B8;
    case RenderTexture::Paletted8: return D3DFMT_L8;
    default: return D3DFMT_A8R8G8B8;
    }
}

// Copies height rows of rowBytes each; one block when the rows are packed on both sides.
void CopyRows(unsigned char* destination, unsigned pitch, const unsigned char* source, unsigned rowBytes,
              unsigned height)
{
    // Direct3D may pad a row, so the pitch can exceed rowBytes. A 30-byte row in a 32-byte pitch
    // has to take the loop, since one block copy would shift each row by two more bytes.
    if (pitch == rowBytes)
    {
        std::memcpy(destination, source, std::size_t(rowBytes) * height);
        return;
    }
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(destination + std::size_t(y) * pitch, source + std::size_t(y) * rowBytes, rowBytes);
}

// Widens three bytes to four because the texture is X8R8G8B8. The byte order is kept, so the first
// source byte lands in the blue channel.
void ExpandRgb24(unsigned char* destination, unsigned pitch, const unsigned char* source, unsigned width,
                 unsigned height)
{
    for (unsigned y = 0; y < height; ++y)
    {
        unsigned char* row = destination + std::size_t(y) * pitch;
        // Source rows follow each other without alignment: at width 5, row 2 starts at byte 30.
        const unsigned char* from = source + std::size_t(y) * width * 3;
        for (unsigned x = 0; x < width; ++x)
        {
            row[x * 4 + 0] = from[x * 3 + 0];
            row[x * 4 + 1] = from[x * 3 + 1];
            row[x * 4 + 2] = from[x * 3 + 2];
            row[x * 4 + 3] = 255;
        }
    }
}

} // namespace

RenderTextureDX9::RenderTextureDX9(RenderDeviceDX9& device, const IntegerVector& size, int pixelFormat,
                                   unsigned bitsPerPixel, bool renderTarget)
    : RenderTexture(size, pixelFormat, bitsPerPixel, renderTarget), device(device),
      format(Direct3DFormatOf(pixelFormat))
{
    // Without a Direct3D device both textures stay null, and Upload then returns false.
    IDirect3DDevice9* direct3DDevice = device.GetDirect3DDevice();
    if (!direct3DDevice)
        return;
    // Direct3D accepts render targets only in the default pool; the managed pool keeps a system
    // copy that survives a device reset.
    direct3DDevice->CreateTexture(static_cast<UINT>(size.x), static_cast<UINT>(size.y), 1,
                                  IsRenderTarget() ? D3DUSAGE_RENDERTARGET : 0, format,
                                  IsRenderTarget() ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &texture, nullptr);
    if (pixelFormat == Paletted8)
        direct3DDevice->CreateTexture(256, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &paletteTexture, nullptr);
}

RenderTextureDX9::~RenderTextureDX9()
{
    // The device hears of the deletion while both textures still exist; the releases follow.
    device.OnTextureDeleted(this);
    if (paletteTexture)
        std::exchange(paletteTexture, nullptr)->Release();
    if (texture)
        std::exchange(texture, nullptr)->Release();
}

bool RenderTextureDX9::Upload(const IntegerVector& uploadSize, int uploadFormat, unsigned uploadBitsPerPixel,
                              const void* pixels, unsigned, const void* palette)
{
    // CopyPixels reads as many bytes as the stored size and format call for, so a buffer of
    // another shape must be turned away before it is touched.
    if (!Matches(uploadSize, uploadFormat, uploadBitsPerPixel))
        return false;
    D3DLOCKED_RECT locked{};
    if (!texture || !pixels || FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return false;
    const bool copied = CopyPixels(locked, pixels);
    // The level is unlocked even when the copy was refused, since the lock has succeeded by this
    // point.
    texture->UnlockRect(0);
    // A null palette leaves the palette texture as it was, so indices can be replaced alone.
    if (copied && pixelFormat == Paletted8 && palette)
        CopyPalette(palette);
    BuildAlphaMask(uploadSize, uploadFormat, pixels, palette);
    return copied;
}

// Format and depth must agree, or the locked memory stays untouched and the result is false.
bool RenderTextureDX9::CopyPixels(const D3DLOCKED_RECT& locked, const void* pixels)
{
    auto* destination = static_cast<unsigned char*>(locked.pBits);
    const auto* source = static_cast<const unsigned char*>(pixels);
    const unsigned pitch = static_cast<unsigned>(locked.Pitch);
    const unsigned width = static_cast<unsigned>(size.x);
    const unsigned height = static_cast<unsigned>(size.y);
    if (pixelFormat == RGBA32 && bitsPerPixel == 32)
        CopyRows(destination, pitch, source, width * 4, height);
    else if (pixelFormat == RGB24 && bitsPerPixel == 24)
        ExpandRgb24(destination, pitch, source, width, height);
    else if (pixelFormat == Paletted8 && bitsPerPixel == 8)
        CopyRows(destination, pitch, source, width, height);
    else
        return false;
    return true;
}

void RenderTextureDX9::CopyPalette(const void* palette)
{
    D3DLOCKED_RECT locked{};
    if (!paletteTexture || FAILED(paletteTexture->LockRect(0, &locked, nullptr, 0)))
        return;
    // The palette texture has one row, so its pitch plays no part. The caller's buffer must hold
    // PaletteBytes bytes.
    std::memcpy(locked.pBits, palette, PaletteBytes);
    paletteTexture->UnlockRect(0);
}

} // namespace Kavo
