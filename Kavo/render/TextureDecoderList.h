#pragma once

#include "Kavo/render/TextureDecoder.h"

#include <memory>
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

    // The first decoder's image that has pixels; a record without pixels when none decodes it.
    TextureDecoder::TextureInfo Decode(const MemoryStream& stream) const;
    // A new texture of the image, or null. Main thread only.
    RenderTexture* LoadTexture(const MemoryStream& stream) const;

private:
    std::vector<std::unique_ptr<TextureDecoder>> decoders;
};

} // namespace Kavo
