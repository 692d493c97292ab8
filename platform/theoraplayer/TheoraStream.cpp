/*
 * Turns an Ogg source into numbered Theora pictures. Opening parses the three headers, allocates
 * the decoder and takes the frame count from the granule positions near the end; after that, pages
 * are read one at a time into a packet queue that feeds the decoder. Seeking bisects the file by
 * granule position, then reads on to a keyframe. All of this shares one reader position, so any
 * scan of the file must be followed by a reposition before decoding goes on.
 */
#include "platform/theoraplayer/TheoraStream.h"

#include "platform/theoraplayer/TheoraDataSource.h"

#include <algorithm>
#include <string>

namespace TheoraPlayer
{
namespace
{

// Below this many bytes the page search reads straight through instead of halving.
constexpr unsigned long LinearSearchSpan = 32768;
// The frame count is read from the pages in this many last bytes, widened when none is there.
constexpr unsigned long EndWindow = 65536;
// Running out of attempts costs time, not correctness: the seek then rewinds and decodes from the
// start.
constexpr int MaxSeekAttempts = 16;

// The top bit of the first byte marks a Theora header. An empty packet is data that repeats the
// previous frame, so the length test keeps it in the numbering as well as guarding the byte read.
bool IsHeaderPacket(const ogg_packet& packet)
{
    return packet.bytes > 0 && (packet.packet[0] & 0x80) != 0;
}

} // namespace

TheoraStream::TheoraStream(TheoraDataSource& source) : reader(source)
{
    th_info_init(&info);
    th_comment_init(&comment);
}

TheoraStream::~TheoraStream()
{
    if (decoder)
        th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    // The stream state stays uninitialised until an identification header is taken, so it may be
    // cleared only then.
    if (hasStream)
        ogg_stream_clear(&stream);
}

bool TheoraStream::Open(std::string& error)
{
    if (reader.Size() == 0)
    {
        error = "the file is empty or cannot be read";
        return false;
    }
    if (!ReadHeaders(error))
        return false;
    if (info.pic_width == 0 || info.pic_height == 0)
    {
        error = "the picture has no size";
        return false;
    }
    // Theora sizes are below 2^20 a side, so the product cannot wrap.
    const unsigned long framePixels = static_cast<unsigned long>(info.frame_width) * info.frame_height;
    if (framePixels > MaxFramePixels)
    {
        error = "the frame of " + std::to_string(info.frame_width) + " x " + std::to_string(info.frame_height) +
                " pixels is larger than the " + std::to_string(MaxFramePixels) + " pixels a video frame may have";
        return false;
    }
    if (info.fps_numerator == 0 || info.fps_denominator == 0)
    {
        error = "the video has no frame rate";
        return false;
    }
    // Must come before the frame count, because granule positions are turned into frame numbers
    // through the decoder.
    decoder = th_decode_alloc(&info, setup);
    if (!decoder)
    {
        error = "the Theora headers are not supported";
        return false;
    }
    if (!CountFrames())
    {
        error = "the video has no frames";
        return false;
    }
    // Counting left the reader at the end of the file.
    Rewind();
    return true;
}

bool TheoraStream::ReadHeaders(std::string& error)
{
    reader.SeekTo(0);
    int headers = 0;
    ogg_page page;
    unsigned long offset;
    while (headers < 3)
    {
        if (!reader.Next(page, offset))
        {
            error = hasStream ? "the file ends inside the Theora headers" : "no Theora stream in the file";
            return false;
        }
        if (ogg_page_bos(&page))
        {
            if (!hasStream && TakeIdentificationHeader(page))
                headers = 1;
            continue;
        }
        if (!hasStream)
        {
            // Every stream begins before any data page, so there is no Theora stream.
            error = "no Theora stream in the file";
            return false;
        }
        if (ogg_page_serialno(&page) != serial)
            continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        int result;
        // Stops at the third header even when data packets share its page; Open rewinds later, and
        // ReadTheoraPage then drops the headers and queues that data. A negative result is a gap
        // in the stream, which counts as damage here.
        while (headers < 3 && (result = ogg_stream_packetout(&stream, &packet)) != 0)
        {
            if (result < 0 || th_decode_headerin(&info, &comment, &setup, &packet) <= 0)
            {
                error = "the Theora headers are damaged";
                return false;
            }
            ++headers;
        }
    }
    return true;
}

// Parses the page in a stream state of its own, since only a successful header parse tells that
// the stream is Theora.
bool TheoraStream::TakeIdentificationHeader(ogg_page& page)
{
    ogg_stream_state candidate;
    ogg_stream_init(&candidate, ogg_page_serialno(&page));
    ogg_stream_pagein(&candidate, &page);
    ogg_packet packet;
    if (ogg_stream_packetout(&candidate, &packet) == 1 &&
        th_decode_headerin(&info, &comment, &setup, &packet) > 0)
    {
        // The struct copy hands the candidate's buffers to the member, so the candidate must not
        // be cleared on this path.
        stream = candidate;
        hasStream = true;
        serial = ogg_page_serialno(&page);
        return true;
    }
    ogg_stream_clear(&candidate);
    th_info_clear(&info);
    th_info_init(&info);
    return false;
}

// Takes the highest granule position in a window at the end of the file and widens the window
// fourfold until one turns up. A file of 1,000,000 bytes is read from 934,464, then from 737,856,
// then from 0, where the search gives up. Pages on which no packet ends carry -1 and leave the
// maximum alone.
bool TheoraStream::CountFrames()
{
    const unsigned long size = reader.Size();
    for (unsigned long window = EndWindow;; window *= 4)
    {
        const unsigned long start = size > window ? size - window : 0;
        reader.SeekTo(start);
        ogg_int64_t last = -1;
        ogg_page page;
        unsigned long offset;
        while (reader.Next(page, offset))
            if (ogg_page_serialno(&page) == serial)
                last = std::max(last, ogg_page_granulepos(&page));
        if (last >= 0 || start == 0)
        {
            frameCount = last >= 0 ? FrameOfGranule(last) + 1 : 0;
            return frameCount > 0;
        }
    }
}

long TheoraStream::FrameOfGranule(ogg_int64_t granule) const
{
    return static_cast<long>(th_granule_frame(decoder, granule));
}

// The bits above the shift name the keyframe and those below count the frames since. With a shift
// of 6, granule 643 is 10 * 64 + 3; clearing the low bits gives 640, the granule of the keyframe
// itself.
long TheoraStream::KeyframeOfGranule(ogg_int64_t granule) const
{
    const int shift = info.keyframe_granule_shift;
    return FrameOfGranule((granule >> shift) << shift);
}

// Drops the half-assembled packet and the queue along with the old position, since neither
// continues at the new one. The decoder still holds reference pictures from the old place, so
// decoding must wait for a keyframe.
void TheoraStream::Reposition(unsigned long offset)
{
    reader.SeekTo(offset);
    ogg_stream_reset(&stream);
    packets.clear();
    packetFrames.clear();
    nextPacket = 0;
    nextFrame = 0;
    needKeyframe = true;
}

void TheoraStream::Rewind()
{
    Reposition(0);
}

// Queues the data packets of the next Theora page, numbered from the page's granule position
// (the frame of its last packet) or on from the page before.
bool TheoraStream::ReadTheoraPage()
{
    ogg_page page;
    unsigned long offset;
    do
    {
        if (!reader.Next(page, offset))
            return false;
    } while (ogg_page_serialno(&page) != serial);

    ogg_stream_pagein(&stream, &page);
    packets.clear();
    packetFrames.clear();
    nextPacket = 0;
    ogg_packet packet;
    int result;
    while ((result = ogg_stream_packetout(&stream, &packet)) != 0)
        if (result > 0 && !IsHeaderPacket(packet))
            packets.push_back(packet);

    const ogg_int64_t granule = ogg_page_granulepos(&page);
    const long count = static_cast<long>(packets.size());
    long first = nextFrame;
    // Numbering counts back from the page's last packet, so it holds even when the start of the
    // page was lost after a jump: three packets on a page ending at frame 12 become 10, 11 and 12,
    // and the next page goes on from 13.
    if (granule >= 0)
    {
        const long last = FrameOfGranule(granule);
        if (count > 0)
            first = last - count + 1;
        nextFrame = last + 1;
    }
    else
        nextFrame = first + count;
    for (long i = 0; i < count; ++i)
        packetFrames.push_back(first + i);
    return true;
}

bool TheoraStream::NextPacket(ogg_packet& packet, long& frameNumber)
{
    // A loop, because a page may hold only the middle of a large packet, or only headers, and
    // queue nothing.
    while (nextPacket >= packets.size())
        if (!ReadTheoraPage())
            return false;
    packet = packets[nextPacket];
    frameNumber = packetFrames[nextPacket];
    ++nextPacket;
    return true;
}

TheoraStream::Step TheoraStream::DecodeNext(long& frameNumber)
{
    ogg_packet packet;
    long number;
    do
    {
        if (!NextPacket(packet, number))
            return Step::End;
    } while (needKeyframe && th_packet_iskeyframe(&packet) != 1);
    needKeyframe = false;
    frameNumber = number;
    // A duplicate frame leaves the decoder's picture as it was, which is still the right picture
    // for this number.
    const int result = th_decode_packetin(decoder, &packet, nullptr);
    return result == 0 || result == TH_DUPFRAME ? Step::Picture : Step::NoPicture;
}

void TheoraStream::Picture(th_ycbcr_buffer planes)
{
    th_decode_ycbcr_out(decoder, planes);
}

// Starts just before the frame and reads on to the first keyframe. When that lies beyond the frame,
// the frame's keyframe is the one the page's granule position names, and the search starts again
// before that one.
void TheoraStream::SeekToFrame(long frame)
{
    long before = frame;
    for (int attempt = 0; attempt < MaxSeekAttempts && before > 0; ++attempt)
    {
        const GranulePage page = LastGranulePageBefore(before);
        if (page.lastFrame < 0)
            break;
        Reposition(page.offset);
        if (FindKeyframeUpTo(frame))
            return;
        // Steps back past the keyframe that was missed. For frame 100 with keyframes at 64 and
        // 128, a page ending at 98 leads on to 128, too late; searching before 64 then finds a
        // page from which 64 comes first. The minimum with before - 1 makes each attempt move
        // back.
        before = std::min(page.keyframe, before - 1);
    }
    Rewind();
}

// Reads to the first keyframe and leaves it next when it is at or before the frame.
bool TheoraStream::FindKeyframeUpTo(long frame)
{
    ogg_packet packet;
    long number;
    while (NextPacket(packet, number) && number <= frame)
    {
        if (th_packet_iskeyframe(&packet) == 1)
        {
            // Packets stay in the queue after being handed out, so stepping the index back is
            // enough for DecodeNext to get the keyframe again.
            --nextPacket;
            return true;
        }
    }
    return false;
}

// Finds the first page of this stream, starting before the limit, that has a granule position. The
// start may fall inside a page, as the bisection picks its offsets blindly.
bool TheoraStream::FirstGranulePageFrom(unsigned long from, unsigned long limit, GranulePage& found)
{
    reader.SeekTo(from);
    ogg_page page;
    unsigned long offset;
    while (reader.Next(page, offset) && offset < limit)
    {
        const ogg_int64_t granule = ogg_page_granulepos(&page);
        if (ogg_page_serialno(&page) != serial || granule < 0)
            continue;
        found.offset = offset;
        found.end = offset + static_cast<unsigned long>(page.header_len + page.body_len);
        found.lastFrame = FrameOfGranule(granule);
        found.keyframe = KeyframeOfGranule(granule);
        return true;
    }
    return false;
}

// The last Theora page whose packets all belong to frames before the given one; none (last frame
// -1) when the frame is in the first data page.
TheoraStream::GranulePage TheoraStream::LastGranulePageBefore(long frame)
{
    GranulePage best;
    unsigned long low = 0;
    unsigned long high = reader.Size();
    // Pages below low end before the frame; from high on, nothing needs searching. Each pass at
    // least halves the span, so 1 MiB takes at most five passes before the straight read.
    while (high - low > LinearSearchSpan)
    {
        const unsigned long middle = low + (high - low) / 2;
        GranulePage page;
        if (FirstGranulePageFrom(middle, high, page) && page.lastFrame < frame)
        {
            best = page;
            // The page may start below high yet reach past it; without the clamp, high - low would
            // wrap around.
            low = std::min(page.end, high);
        }
        else
            high = middle;
    }
    reader.SeekTo(low);
    ogg_page page;
    unsigned long offset;
    while (reader.Next(page, offset))
    {
        const ogg_int64_t granule = ogg_page_granulepos(&page);
        if (ogg_page_serialno(&page) != serial || granule < 0)
            continue;
        // Ends the scan, which high does not bound. When this happens on the first page, best
        // keeps what the bisection found.
        if (FrameOfGranule(granule) >= frame)
            break;
        best.offset = offset;
        best.lastFrame = FrameOfGranule(granule);
        best.keyframe = KeyframeOfGranule(granule);
    }
    return best;
}

} // namespace TheoraPlayer
