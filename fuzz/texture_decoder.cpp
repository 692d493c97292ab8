// Feeds arbitrary bytes to the texture decoders as a picture file, with a pixel budget of
// 1024 x 1024: whatever the bytes declare, nothing near the budget times the deepest pixels may be
// allocated, so run with -malloc_limit_mb=256 and an out-of-memory report is a finding.
// FreeImage itself is not instrumented: its own overflows show only where they reach our memory.
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/resources/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{

const Kavo::TextureDecoderList& Decoders()
{
    static Kavo::TextureDecoderList decoders;
    static const bool limited = [] {
        Kavo::TextureLimits limits;
        limits.pixelBudget = 1024 * 1024;
        limits.largestSide = 8192;
        decoders.SetLimits(limits);
        return true;
    }();
    (void)limited;
    return decoders;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        return 0;
    const Kavo::MemoryStream stream(data, static_cast<std::uint32_t>(size));
    const Kavo::TextureDecoder::TextureInfo info = Decoders().Decode(stream, "fuzz.png");
    if (!info.HasPixels())
        return 0;
    // What reaches a texture must be exactly what its size and depth say.
    const std::uint64_t expected = std::uint64_t(info.size.x) * std::uint64_t(info.size.y) * (info.bitsPerPixel / 8);
    if (info.size.x <= 0 || info.size.y <= 0 || info.byteSize != expected || info.pixels->size() != expected ||
        std::uint64_t(info.size.x) * std::uint64_t(info.size.y) > 1024 * 1024)
        std::abort();
    return 0;
}
