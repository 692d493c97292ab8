#pragma once

#include "Kavo/application/IntegerVector.h"

#include <cstdint>
#include <vector>

namespace Kavo
{

// A device texture of a fixed size and pixel format, with an opacity mask (one bit per pixel, row-major,
// true = opaque) that sprites use for pixel-exact hit tests. The mask exists only for textures with fully
// transparent pixels.
class RenderTexture
{
public:
    // Bytes in memory: RGBA32 is B, G, R, A; RGB24 is B, G, R; Paletted8 is an index into 256 entries B, G, R, A.
    enum PixelFormat : int
    {
        RGBA32 = 0,
        RGB24 = 1,
        Paletted8 = 2,
    };
    static constexpr unsigned PaletteBytes = 1024;

    // A Paletted8 texture is never a render target.
    RenderTexture(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel, bool renderTarget);
    virtual ~RenderTexture() = default;

    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // False, touching nothing, when size, format or depth differ from the texture's. The palette (1024
    // bytes) is used by Paletted8 textures only and may be null.
    virtual bool Upload(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel, const void* pixels,
                        unsigned byteCount, const void* palette) = 0;
    // Bytes of its pixels, counted in 64 bits: a large texture holds more than 4 GiB's worth.
    virtual std::uint64_t GetMemorySize() const;

    // False outside the texture; true unless the pixel is fully transparent.
    bool IsOpaqueAt(const IntegerVector& pixel) const;

    const IntegerVector& GetSize() const { return size; }
    int GetPixelFormat() const { return pixelFormat; }
    unsigned GetBitsPerPixel() const { return bitsPerPixel; }
    bool IsRenderTarget() const { return renderTarget; }
    bool IsMaskBuilt() const { return maskBuilt; }
    // Without the mask (video frames, never hit-tested per pixel) uploads skip building it.
    void SetMaskWanted(bool wanted)
    {
        maskWanted = wanted;
        if (!wanted)
        {
            opacityMask.clear();
            maskBuilt = false;
        }
    }

protected:
    bool Matches(const IntegerVector& otherSize, int otherFormat, unsigned otherBitsPerPixel) const;
    void BuildAlphaMask(const IntegerVector& maskSize, int format, const void* pixels, const void* palette);

    IntegerVector size;
    int pixelFormat;
    unsigned bitsPerPixel;
    bool renderTarget;
    bool maskWanted = true;
    bool maskBuilt = false;
    std::vector<bool> opacityMask;
};

} // namespace Kavo
