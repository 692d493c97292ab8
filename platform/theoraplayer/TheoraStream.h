#pragma once

#include "platform/theoraplayer/OggPageReader.h"

#include <theora/theoradec.h>

#include <string>
#include <vector>

class TheoraDataSource;

namespace TheoraPlayer
{

// The first Theora stream of an Ogg file: headers, frame count, keyframe seeking and decoding.
// Every other stream of the file (a Vorbis sound track, say) is skipped.
class TheoraStream
{
public:
    explicit TheoraStream(TheoraDataSource& source);
    ~TheoraStream();
    TheoraStream(const TheoraStream&) = delete;
    TheoraStream& operator=(const TheoraStream&) = delete;

    // The largest coded frame taken, 4096 x 4096 pixels: the decoder holds several frames of that
    // size, and a header of a few bytes can declare one of a million pixels a side.
    static constexpr unsigned long MaxFramePixels = 4096ul * 4096ul;

    // Reads the headers and counts the frames; false, with the reason, when the source holds no
    // playable Theora video.
    bool Open(std::string& error);
    const th_info& Info() const { return info; }
    long FrameCount() const { return frameCount; }

    // The next frame decoded is the first one.
    void Rewind();
    // The next frames decoded start at a keyframe at or before the frame, normally the last one.
    void SeekToFrame(long frame);

    enum class Step
    {
        Picture,   // decoded: Picture gives it
        NoPicture, // a damaged packet: its frame number is used up
        End,
    };
    Step DecodeNext(long& frameNumber);
    void Picture(th_ycbcr_buffer planes);

private:
    // A Theora page on which at least one packet ends.
    struct GranulePage
    {
        unsigned long offset = 0;
        unsigned long end = 0;
        long lastFrame = -1;
        long keyframe = -1;
    };

    bool ReadHeaders(std::string& error);
    bool TakeIdentificationHeader(ogg_page& page);
    bool CountFrames();
    bool ReadTheoraPage();
    bool NextPacket(ogg_packet& packet, long& frameNumber);
    void Reposition(unsigned long offset);
    bool FindKeyframeUpTo(long frame);
    bool FirstGranulePageFrom(unsigned long from, unsigned long limit, GranulePage& found);
    GranulePage LastGranulePageBefore(long frame);
    long FrameOfGranule(ogg_int64_t granule) const;
    long KeyframeOfGranule(ogg_int64_t granule) const;

    OggPageReader reader;
    ogg_stream_state stream;
    bool hasStream = false;
    int serial = 0;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    long frameCount = 0;

    // The data packets of the page read last; their bytes live until the next page goes in.
    std::vector<ogg_packet> packets;
    std::vector<long> packetFrames;
    std::size_t nextPacket = 0;
    long nextFrame = 0;
    bool needKeyframe = true;
};

} // namespace TheoraPlayer
