#pragma once

#include "Kavo/render/TextureDecoder.h"

namespace Kavo
{

// Decodes every format FreeImage reads; the content decides the format, never the file name.
// Depths other than 8, 24 and 32 bits become 32-bit BGRA. The picture's size is read from its header
// first (DDS: from its fixed place), and a picture beyond the limits is refused before its pixels are;
// so is a picture of a format whose size cannot be read that way (GIF, SGI, JPEG 2000, ...).
class TextureDecoderFreeImage : public TextureDecoder
{
public:
    TextureDecoderFreeImage();
    ~TextureDecoderFreeImage() override;

    TextureInfo Decode(const MemoryStream& stream, const std::string& name, const TextureLimits& limits) override;
};

} // namespace Kavo
