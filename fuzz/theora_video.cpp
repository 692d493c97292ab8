// Feeds arbitrary bytes to the video reader as an Ogg Theora file, as a clip of the video manager
// reads it: headers and frame count, decoding with conversion to B, G, R, A (and the alpha half of
// an alpha video), a seek, and decoding on from there. Frames are limited to what a clip takes.
#include "fuzz/OggChecksums.h"
#include "platform/theoraplayer/PictureConverter.h"
#include "platform/theoraplayer/TheoraMemoryFileDataSource.h"
#include "platform/theoraplayer/TheoraStream.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using TheoraPlayer::TheoraStream;

constexpr int MaxDecodedFrames = 24;

// Decodes up to count frames (pictures or damaged packets) and converts each picture.
void DecodeFrames(TheoraStream& stream, int count, bool alpha, std::vector<unsigned char>& pixels)
{
    const th_info& info = stream.Info();
    TheoraPlayer::PictureArea area;
    area.x = static_cast<int>(info.pic_x);
    area.y = static_cast<int>(info.pic_y);
    area.width = static_cast<int>(alpha ? info.pic_width / 2 : info.pic_width);
    area.height = static_cast<int>(info.pic_height);
    for (int step = 0; step < count; ++step)
    {
        long frame = 0;
        const TheoraStream::Step result = stream.DecodeNext(frame);
        if (result == TheoraStream::Step::End)
            return;
        if (result == TheoraStream::Step::NoPicture)
            continue;
        th_ycbcr_buffer planes;
        stream.Picture(planes);
        TheoraPlayer::ConvertToBgrx(planes, info.pixel_fmt, area, pixels.data());
        if (alpha)
        {
            TheoraPlayer::PictureArea half = area;
            half.x += area.width;
            TheoraPlayer::CopyLumaToAlpha(planes[0], half, pixels.data());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    std::vector<unsigned char> file(data, data + size);
    KavoFuzz::FixOggChecksums(file);
    auto* bytes = new unsigned char[size];
    std::memcpy(bytes, file.data(), size);
    TheoraMemoryFileDataSource source(bytes, static_cast<long>(size), "fuzz.ogv");
    TheoraStream stream(source);
    std::string error;
    if (!stream.Open(error))
        return 0;
    const th_info& info = stream.Info();
    // The last byte chooses the output mode, as a clip's "HasAlpha" does; an alpha video needs two columns.
    const bool alpha = (data[size - 1] & 1) != 0 && info.pic_width >= 2;
    const std::size_t width = alpha ? info.pic_width / 2 : info.pic_width;
    std::vector<unsigned char> pixels(width * info.pic_height * 4);
    DecodeFrames(stream, MaxDecodedFrames, alpha, pixels);
    if (stream.FrameCount() > 0)
    {
        stream.SeekToFrame(static_cast<long>(data[size - 1]) % stream.FrameCount());
        DecodeFrames(stream, 4, alpha, pixels);
    }
    stream.Rewind();
    DecodeFrames(stream, 2, alpha, pixels);
    return 0;
}
