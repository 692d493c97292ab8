/*
 * Holds the device-independent part of a texture: its size and format checks, its memory size and
 * the opacity mask for hit tests. BuildAlphaMask fills the mask from raw pixels, and IsOpaqueAt
 * reads it, treating every pixel inside the texture as opaque while no mask is built.
 */
#include "Kavo/render/RenderTexture.h"

#include <cstdint>

namespace Kavo
{
namespace
{

bool IsOpaquePixel(int format, const unsigned char* pixels, std::size_t index, const unsigned char* palette)
{
    // Alpha is the fourth byte of a pixel or palette entry. Any value but 0 counts as opaque, so a
    // pixel with alpha 1 is still hit.
    if (format == RenderTexture::RGBA32)
        return pixels[index * 4 + 3] != 0;
    return palette[pixels[index] * 4 + 3] != 0;
}

} // namespace

RenderTexture::RenderTexture(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel, bool renderTarget)
    : size(size), pixelFormat(pixelFormat), bitsPerPixel(bitsPerPixel),
      renderTarget(renderTarget && pixelFormat != Paletted8)
{
}

std::uint64_t RenderTexture::GetMemorySize() const
{
    if (size.x <= 0 || size.y <= 0)
        return 0;
    return std::uint64_t(bitsPerPixel / 8) * std::uint64_t(size.x) * std::uint64_t(size.y);
}

bool RenderTexture::IsOpaqueAt(const IntegerVector& pixel) const
{
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= size.x || pixel.y >= size.y)
        return false;
    return !maskBuilt || opacityMask[static_cast<std::size_t>(pixel.x) + static_cast<std::size_t>(pixel.y) * size.x];
}

bool RenderTexture::Matches(const IntegerVector& otherSize, int otherFormat, unsigned otherBitsPerPixel) const
{
    return otherSize == size && otherFormat == pixelFormat && otherBitsPerPixel == bitsPerPixel;
}

// The mask is appended in runs of equal pixels and only from the first transparent pixel on, so a texture
// without transparent pixels costs nothing.
void RenderTexture::BuildAlphaMask(const IntegerVector& maskSize, int format, const void* pixels,
                                   const void* palette)
{
    // The old mask goes before the checks, so pixels that cannot be used leave no stale mask
    // behind.
    opacityMask.clear();
    maskBuilt = false;
    if (!maskWanted || maskSize != size || !pixels)
        return;
    if (format != RGBA32 && !(format == Paletted8 && palette))
        return;
    const auto* bytes = static_cast<const unsigned char*>(pixels);
    const auto* entries = static_cast<const unsigned char*>(palette);
    const std::size_t count = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    std::size_t runStart = 0;
    bool runOpaque = true;
    for (std::size_t i = 0; i < count; ++i)
    {
        const bool opaque = IsOpaquePixel(format, bytes, i, entries);
        if (opaque == runOpaque)
            continue;
        // The first change of run is always to a transparent pixel, because the scan starts with
        // an opaque run.
        if (!maskBuilt)
        {
            maskBuilt = true;
            opacityMask.reserve(count);
        }
        // For opaque, opaque, transparent, opaque this appends two true at i = 2 and one false at
        // i = 3; the last true comes after the loop. A transparent first pixel appends an empty
        // run.
        opacityMask.insert(opacityMask.end(), i - runStart, runOpaque);
        runStart = i;
        runOpaque = opaque;
    }
    if (maskBuilt)
        opacityMask.insert(opacityMask.end(), count - runStart, runOpaque);
}

} // namespace Kavo
