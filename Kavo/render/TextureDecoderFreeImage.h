#pragma once

#include "Kavo/render/TextureDecoder.h"

namespace Kavo
{

// Decodes every format FreeImage reads; the content decides the format, never the file name.
// Depths other than 8, 24 and 32 bits become 32-bit BGRA.
class TextureDecoderFreeImage : public TextureDecoder
{
public:
    TextureDecoderFreeImage();
    ~TextureDecoderFreeImage() override;

    TextureInfo Decode(const MemoryStream& stream) override;
};

} // namespace Kavo
