#pragma once

#include "Kavo/render/TextureDecoder.h"

#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

// The decoders tried in turn; the application makes one at start-up holding the FreeImage decoder.
class TextureDecoderList
{
public:
    TextureDecoderList();
    TextureDecoderList(const TextureDecoderList&) = delete;
    TextureDecoderList& operator=(const TextureDecoderList&) = delete;
    ~TextureDecoderList();

    // The first decoder's image that has pixels; a record without pixels when none decodes it. The
    // name is the file's, for the error rows.
    TextureDecoder::TextureInfo Decode(const MemoryStream& stream, const std::string& name = std::string()) const;
    // A new texture of the image, or null. Main thread only.
    RenderTexture* LoadTexture(const MemoryStream& stream, const std::string& name = std::string()) const;

    // Set before any decoding starts (the application sets the device's largest side at start-up).
    void SetLimits(const TextureLimits& newLimits) { limits = newLimits; }
    const TextureLimits& GetLimits() const { return limits; }

private:
    std::vector<std::unique_ptr<TextureDecoder>> decoders;
    TextureLimits limits;
};

} // namespace Kavo
