#include "Kavo/render/TextureDecoderList.h"

#include "Kavo/render/TextureDecoderFreeImage.h"
#include "Kavo/render/TextureLoader.h"

namespace Kavo
{

TextureDecoderList::TextureDecoderList()
{
    decoders.push_back(std::make_unique<TextureDecoderFreeImage>());
}

TextureDecoderList::~TextureDecoderList() = default;

TextureDecoder::TextureInfo TextureDecoderList::Decode(const MemoryStream& stream, const std::string& name) const
{
    for (const auto& decoder : decoders)
    {
        TextureDecoder::TextureInfo info = decoder->Decode(stream, name, limits);
        if (info.HasPixels())
            return info;
    }
    return TextureDecoder::TextureInfo();
}

RenderTexture* TextureDecoderList::LoadTexture(const MemoryStream& stream, const std::string& name) const
{
    TextureDecoder::TextureInfo info = Decode(stream, name);
    return info.HasPixels() ? CreateTextureFromInfo(info) : nullptr;
}

} // namespace Kavo
