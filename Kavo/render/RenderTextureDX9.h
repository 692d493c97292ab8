#pragma once

#include "Kavo/render/RenderTexture.h"

#include "platform/d3d9/d3d9.h"

namespace Kavo
{

class RenderDeviceDX9;

// A texture with one level: A8R8G8B8 for RGBA32, X8R8G8B8 for RGB24, L8 for Paletted8 (with its 256 x 1
// A8R8G8B8 palette texture). Render targets live in the default pool, everything else in the managed pool.
class RenderTextureDX9 : public RenderTexture
{
public:
    RenderTextureDX9(RenderDeviceDX9& device, const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel,
                     bool renderTarget);
    ~RenderTextureDX9() override;

    bool Upload(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel, const void* pixels,
                unsigned byteCount, const void* palette) override;

    // Null when the device could not make it.
    IDirect3DTexture9* GetTexture() const { return texture; }
    IDirect3DTexture9* GetPaletteTexture() const { return paletteTexture; }
    D3DFORMAT GetFormat() const { return format; }

private:
    bool CopyPixels(const D3DLOCKED_RECT& locked, const void* pixels);
    void CopyPalette(const void* palette);

    RenderDeviceDX9& device;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DTexture9* paletteTexture = nullptr;
    D3DFORMAT format;
};

} // namespace Kavo
