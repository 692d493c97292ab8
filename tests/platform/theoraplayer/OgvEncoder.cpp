/*
 * Makes small Theora videos in memory. EncodeOgv asks a painter for the colour of each picture
 * pixel, PlaneSet turns the padded frame into Y, U and V planes, libtheora codes these into
 * packets, and libogg packs the packets into pages that Append adds to one byte vector. Multiplex
 * works on finished files instead: it splits two of them into pages and interleaves these.
 */
#include "OgvEncoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdlib>

namespace KavoTest
{
namespace
{

// Every file from EncodeOgv carries this serial. Ogg tells the streams in one file apart by
// serial, so Multiplex needs its other file from an encoder that uses a different one.
constexpr int Serial = 0x7E0A;
const Rgb Padding{255, 0, 255};

// Rounds to nearest within 0..255: 125.93 becomes 126, 300 becomes 255, -3 becomes 0. The limit
// comes before the cast, because casting a double outside the target's range is undefined.
unsigned char Clamp(double value)
{
    return static_cast<unsigned char>(std::clamp(value + 0.5, 0.0, 255.0));
}

// Video-range BT.601, as Theora's decoders read it.
void ToYuv(const Rgb& c, double& y, double& u, double& v)
{
    // Black gives 16 and white 16 + 219 = 235. Greys give 128 for u and v, as the factors in each
    // of those rows sum to 0.
    y = 16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255;
    u = 128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255;
    v = 128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255;
}

void Append(std::vector<unsigned char>& bytes, const ogg_page& page)
{
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
}

class PlaneSet
{
public:
    // Chroma columns are halved except for 4:4:4, rows only for 4:2:0. Fields are initialised in
    // the order of their declaration, so u has its size before v takes it over.
    PlaneSet(int width, int height, th_pixel_fmt format)
        : width(width), height(height), shiftX(format == TH_PF_444 ? 0 : 1),
          shiftY(format == TH_PF_420 ? 1 : 0), y(width * height), u((width >> shiftX) * (height >> shiftY)),
          v(u.size()), fullU(width * height), fullV(width * height)
    {
    }

    void Paint(const OgvLayout& layout, const OgvPainter& painter, int frame)
    {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const int x = column - layout.pictureX;
                const int yy = row - layout.pictureY;
                const bool inside = x >= 0 && yy >= 0 && x < layout.pictureWidth && yy < layout.pictureHeight;
                double luma, cb, cr;
                ToYuv(inside ? painter(frame, x, yy) : Padding, luma, cb, cr);
                y[row * width + column] = Clamp(luma);
                fullU[row * width + column] = cb;
                fullV[row * width + column] = cr;
            }
        Subsample(fullU, u);
        Subsample(fullV, v);
    }

    // Hands out pointers into y, u and v: the buffer is valid only while this object lives, and
    // shows the frame painted last.
    void Describe(th_ycbcr_buffer buffer)
    {
        buffer[0] = {width, height, width, y.data()};
        buffer[1] = {width >> shiftX, height >> shiftY, width >> shiftX, u.data()};
        buffer[2] = {width >> shiftX, height >> shiftY, width >> shiftX, v.data()};
    }

private:
    void Subsample(const std::vector<double>& full, std::vector<unsigned char>& plane)
    {
        const int planeWidth = width >> shiftX;
        for (int row = 0; row < (height >> shiftY); ++row)
            for (int column = 0; column < planeWidth; ++column)
            {
                double sum = 0;
                // For 4:2:0 in a frame 32 wide, the sample at column 2, row 1 averages columns 4
                // and 5 of rows 2 and 3, a sum divided by 4. For 4:4:4 both loops run once.
                for (int dy = 0; dy < (1 << shiftY); ++dy)
                    for (int dx = 0; dx < (1 << shiftX); ++dx)
                        sum += full[((row << shiftY) + dy) * width + (column << shiftX) + dx];
                plane[row * planeWidth + column] = Clamp(sum / (1 << (shiftX + shiftY)));
            }
    }

    int width;
    int height;
    int shiftX;
    int shiftY;
    std::vector<unsigned char> y, u, v;
    std::vector<double> fullU, fullV;
};

int RoundUpTo16(int value)
{
    return (value + 15) & ~15;
}

// The returned pages point into memory owned by sync, so sync must stay alive and take no more
// data until they have been copied.
std::vector<ogg_page> Pages(const std::vector<unsigned char>& bytes, ogg_sync_state& sync)
{
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::vector<ogg_page> pages;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
        pages.push_back(page);
    return pages;
}

} // namespace

std::vector<unsigned char> EncodeOgv(const OgvLayout& layout, const OgvPainter& painter)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = RoundUpTo16(layout.pictureX + layout.pictureWidth);
    info.frame_height = RoundUpTo16(layout.pictureY + layout.pictureHeight);
    info.pic_width = layout.pictureWidth;
    info.pic_height = layout.pictureHeight;
    info.pic_x = layout.pictureX;
    info.pic_y = layout.pictureY;
    info.fps_numerator = layout.fps;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = layout.pixelFormat;
    info.quality = layout.quality;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (!encoder)
        std::abort();
    int interval = layout.keyframeInterval;
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof(interval));
    if (layout.fastest)
    {
        int level = 0;
        th_encode_ctl(encoder, TH_ENCCTL_GET_SPLEVEL_MAX, &level, sizeof(level));
        th_encode_ctl(encoder, TH_ENCCTL_SET_SPLEVEL, &level, sizeof(level));
    }

    std::vector<unsigned char> bytes;
    ogg_stream_state stream;
    ogg_stream_init(&stream, Serial);
    ogg_page page;
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    // The identification header has a page of its own.
    for (bool first = true; th_encode_flushheader(encoder, &comment, &packet) > 0; first = false)
    {
        ogg_stream_packetin(&stream, &packet);
        while (first && ogg_stream_flush(&stream, &page))
            Append(bytes, page);
    }
    // Empties the stream of the remaining headers, so that the first frame starts on a fresh page,
    // as Theora in Ogg requires.
    while (ogg_stream_flush(&stream, &page))
        Append(bytes, page);

    PlaneSet planes(static_cast<int>(info.frame_width), static_cast<int>(info.frame_height),
                    layout.pixelFormat);
    for (int frame = 0; frame < layout.frames; ++frame)
    {
        planes.Paint(layout, painter, frame);
        th_ycbcr_buffer buffer;
        planes.Describe(buffer);
        th_encode_ycbcr_in(encoder, buffer);
        // The flag marks the last frame's packet as the end of the stream. With layout.frames at 0
        // this is never reached, and the file is headers alone, without that mark.
        while (th_encode_packetout(encoder, frame == layout.frames - 1, &packet) > 0)
        {
            ogg_stream_packetin(&stream, &packet);
            while (layout.pagePerFrame ? ogg_stream_flush(&stream, &page)
                                       : ogg_stream_pageout(&stream, &page))
                Append(bytes, page);
        }
    }
    // ogg_stream_pageout holds packets back until they are enough for a page; this writes out the
    // rest.
    while (ogg_stream_flush(&stream, &page))
        Append(bytes, page);

    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return bytes;
}

Rgb FrameColour(int frame)
{
    static const Rgb colours[] = {{200, 40, 40},  {40, 200, 40},  {40, 40, 200},   {200, 200, 40},
                                  {40, 200, 200}, {200, 40, 200}, {128, 128, 128}, {230, 120, 30},
                                  {30, 120, 230}, {90, 30, 150}};
    // frame must not be negative; 13 gives entry 3, {200, 200, 40}.
    return colours[frame % 10];
}

std::vector<unsigned char> EncodeSolidFrames(const OgvLayout& layout)
{
    return EncodeOgv(layout, [](int frame, int, int) { return FrameColour(frame); });
}

// Pages are copied whole and alternate by count, not by time: 3 and 5 pages come out as a0 b0 a1
// b1 a2 b2 b3 b4. Both files need at least one page.
std::vector<unsigned char> Multiplex(const std::vector<unsigned char>& first,
                                     const std::vector<unsigned char>& second)
{
    ogg_sync_state firstSync, secondSync;
    ogg_sync_init(&firstSync);
    ogg_sync_init(&secondSync);
    const std::vector<ogg_page> a = Pages(first, firstSync);
    const std::vector<ogg_page> b = Pages(second, secondSync);
    std::vector<unsigned char> bytes;
    Append(bytes, a.front());
    Append(bytes, b.front());
    for (std::size_t i = 1; i < std::max(a.size(), b.size()); ++i)
    {
        if (i < a.size())
            Append(bytes, a[i]);
        if (i < b.size())
            Append(bytes, b[i]);
    }
    ogg_sync_clear(&firstSync);
    ogg_sync_clear(&secondSync);
    return bytes;
}

} // namespace KavoTest
