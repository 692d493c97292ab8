/*
 * Builds a texture in two steps: the virtual Decode gives a record, and only one that has pixels
 * becomes a texture.
 */
#include "Kavo/render/TextureDecoder.h"

#include "Kavo/render/TextureLoader.h"

namespace Kavo
{

TextureDecoder::TextureInfo::TextureInfo()
{
    palette.fill(0xFF);
}

RenderTexture* TextureDecoder::LoadTexture(const MemoryStream& stream, const std::string& name,
                                           const TextureLimits& limits)
{
    TextureInfo info = Decode(stream, name, limits);
    return info.HasPixels() ? CreateTextureFromInfo(info) : nullptr;
}

} // namespace Kavo
