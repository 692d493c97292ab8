#pragma once

#include "Kavo/application/IntegerVector.h"
#include "Kavo/render/TextureLimits.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class MemoryStream;
class RenderTexture;

// Turns the bytes of an image file into pixels. Decoding keeps no state between calls, so
// worker threads may decode while the main thread does too.
class TextureDecoder
{
public:
    // A decoded image: rows top to bottom without padding; B, G, R (and A) per pixel for 24 and
    // 32 bits, one palette index per pixel for 8 bits.
    struct TextureInfo
    {
        TextureInfo();

        bool HasPixels() const { return pixels != nullptr; }

        IntegerVector size;
        int pixelFormat = 0;
        unsigned bitsPerPixel = 0;
        std::shared_ptr<std::vector<std::uint8_t>> pixels;
        unsigned byteSize = 0;
        // 256 entries B, G, R, A; opaque white until a paletted image fills them.
        std::array<std::uint8_t, 1024> palette;
    };

    TextureDecoder() = default;
    TextureDecoder(const TextureDecoder&) = delete;
    TextureDecoder& operator=(const TextureDecoder&) = delete;
    virtual ~TextureDecoder() = default;

    // A new texture of the image, or null. Main thread only.
    virtual RenderTexture* LoadTexture(const MemoryStream& stream, const std::string& name,
                                       const TextureLimits& limits);
    // The image, or a record without pixels when the bytes are not an image this decoder reads or
    // the image is beyond the limits (an error row names the file, `name`, and says why).
    virtual TextureInfo Decode(const MemoryStream& stream, const std::string& name, const TextureLimits& limits) = 0;
};

} // namespace Kavo
