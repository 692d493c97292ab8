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

TextureDecoder::TextureInfo TextureDecoderList::Decode(const MemoryStream& stream) const
{
    for (const auto& decoder : decoders)
    {
        TextureDecoder::TextureInfo info = decoder->Decode(stream);
        if (info.HasPixels())
            return info;
    }
    return TextureDecoder::TextureInfo();
}

RenderTexture* TextureDecoderList::LoadTexture(const MemoryStream& stream) const
{
    TextureDecoder::TextureInfo info = Decode(stream);
    return info.HasPixels() ? CreateTextureFromInfo(info) : nullptr;
}

} // namespace Kavo
