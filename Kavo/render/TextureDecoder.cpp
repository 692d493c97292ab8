#include "Kavo/render/TextureDecoder.h"

#include "Kavo/render/TextureLoader.h"

namespace Kavo
{

TextureDecoder::TextureInfo::TextureInfo()
{
    palette.fill(0xFF);
}

RenderTexture* TextureDecoder::LoadTexture(const MemoryStream& stream)
{
    TextureInfo info = Decode(stream);
    return info.HasPixels() ? CreateTextureFromInfo(info) : nullptr;
}

} // namespace Kavo
