/*
 * Synthesizes a sine tone and encodes it to Ogg Vorbis in memory. Samples go into libvorbis in
 * chunks, come out as packets, are gathered into pages by libogg and end up in one byte vector.
 * The three headers go first, audio follows in order, and a last empty write closes the stream.
 */
#include "OggTone.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KavoTest
{
namespace
{

constexpr int SampleRate = 44100;

class OggWriter
{
public:
    explicit OggWriter(int channels)
    {
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, channels, SampleRate, 0.6f) != 0)
            std::abort();
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_init(&stream, 1);
        WriteHeaders();
    }

    // Releases in the reverse order of the set-up: the block and the dsp state refer to what was
    // built before them, and libvorbis wants the info cleared last.
    ~OggWriter()
    {
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }

    // frames == 0 marks the end of the stream.
    void Write(const Tone& tone, int firstFrame, int frames)
    {
        if (frames > 0)
        {
            float** channels = vorbis_analysis_buffer(&dsp, frames);
            for (int frame = 0; frame < frames; ++frame)
            {
                // Time counts from the start of the tone, not of the chunk, so the sine runs on
                // without a jump between chunks.
                const double t = static_cast<double>(firstFrame + frame) / SampleRate;
                const float sample = static_cast<float>(tone.amplitude * std::sin(2 * M_PI * tone.frequency * t));
                for (int channel = 0; channel < tone.channels; ++channel)
                    channels[channel][frame] = sample;
            }
        }
        // A count of 0 tells libvorbis that the input has ended, which makes it mark the last
        // packet.
        vorbis_analysis_wrote(&dsp, frames);
        Flush();
    }

    std::vector<unsigned char> bytes;

private:
    void WriteHeaders()
    {
        ogg_packet header, commentHeader, codeHeader;
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &commentHeader);
        ogg_stream_packetin(&stream, &codeHeader);
        ogg_page page;
        // Flushing forces the headers onto pages of their own, so audio starts on a fresh page as
        // Vorbis requires.
        while (ogg_stream_flush(&stream, &page))
            Append(page);
    }

    void Flush()
    {
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    Append(page);
            }
        }
        // Pushes out the page that is not yet full, so every Write leaves its finished packets in
        // bytes.
        while (ogg_stream_flush(&stream, &page))
            Append(page);
    }

    // Copies at once, because the page points into memory that the stream reuses.
    void Append(const ogg_page& page)
    {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    }

    // These structures point to one another, so a writer must not be copied or moved once built.
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
};

} // namespace

std::vector<unsigned char> EncodeOggTone(const Tone& tone)
{
    OggWriter writer(tone.channels);
    const int frames = static_cast<int>(tone.seconds * SampleRate);
    constexpr int Chunk = 4096;
    // Half a second is 22050 frames: five chunks of 4096 and one of 1570.
    for (int first = 0; first < frames; first += Chunk)
        writer.Write(tone, first, std::min(Chunk, frames - first));
    writer.Write(tone, frames, 0);
    return writer.bytes;
}

} // namespace KavoTest
