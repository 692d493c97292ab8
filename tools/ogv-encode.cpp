// Encodes raw RGB frames read from standard input into an Ogg file with one Theora stream.
//
//     ogv-encode WIDTH HEIGHT FPS QUALITY OUTPUT.ogv < frames.rgb
//
// The input is WIDTH x HEIGHT x 3 bytes per frame, rows top to bottom, as many frames as there are.
// QUALITY is Theora's 0..63. The stream serial is fixed, so the same frames give the same file.
// Build: g++ -O2 -std=c++17 ogv-encode.cpp $(pkg-config --cflags --libs theoraenc theora ogg)
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int Serial = 0x4B41;

// Adding 0.5 before the truncating cast rounds to nearest, so 125.6 becomes 126.1 and is stored as
// 126. Clamping comes before the cast because converting an out-of-range double to unsigned char
// is undefined.
unsigned char Clamp(double value)
{
    return static_cast<unsigned char>(std::clamp(value + 0.5, 0.0, 255.0));
}

// An Ogg page is a separate header and body that must land back to back. If the header comes up
// short, the body is not attempted.
bool WritePage(std::FILE* out, const ogg_page& page)
{
    return std::fwrite(page.header, 1, page.header_len, out) == static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, out) == static_cast<size_t>(page.body_len);
}

// 4:2:0 planes of the coded frame; the picture sits at its top-left, the padding repeats the edge.
struct Planes
{
    // The plane sizes read the members width and height, so those must stay declared before y, u
    // and v. Both dimensions must be even for the halved chroma planes; main passes multiples of
    // 16.
    Planes(int codedWidth, int codedHeight)
        : width(codedWidth), height(codedHeight), y(width * height), u(width / 2 * height / 2),
          v(width / 2 * height / 2)
    {
    }

    // Video-range BT.601.
    void Fill(const std::vector<unsigned char>& rgb, int pictureWidth, int pictureHeight)
    {
        // Chroma is kept at full resolution and unrounded, so rounding happens once, after the
        // averaging below.
        std::vector<double> cb(width * height), cr(width * height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                // Past the picture edge the last column is read again: with a width of 100 coded
                // as 112, columns 100 to 111 all take column 99. Rows work the same way.
                const int sx = std::min(column, pictureWidth - 1);
                const int sy = std::min(row, pictureHeight - 1);
                const unsigned char* p = &rgb[(sy * pictureWidth + sx) * 3];
                const double r = p[0], g = p[1], b = p[2];
                // Black gives 16, and white gives 16 + 219 = 235.
                y[row * width + column] = Clamp(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
                cb[row * width + column] = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
                cr[row * width + column] = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
            }
        for (int row = 0; row < height / 2; ++row)
            for (int column = 0; column < width / 2; ++column)
            {
                // Top-left sample of the 2x2 block that is averaged into one chroma sample.
                const int a = row * 2 * width + column * 2;
                u[row * width / 2 + column] = Clamp((cb[a] + cb[a + 1] + cb[a + width] + cb[a + width + 1]) / 4);
                v[row * width / 2 + column] = Clamp((cr[a] + cr[a + 1] + cr[a + width] + cr[a + width + 1]) / 4);
            }
    }

    // Fills the caller's array with pointers into the vectors and copies no pixels, so this object
    // must outlive every use of the buffer. The order is Y, Cb, Cr, and each stride equals its
    // plane's width.
    void Describe(th_ycbcr_buffer buffer)
    {
        buffer[0] = {width, height, width, y.data()};
        buffer[1] = {width / 2, height / 2, width / 2, u.data()};
        buffer[2] = {width / 2, height / 2, width / 2, v.data()};
    }

    int width;
    int height;
    std::vector<unsigned char> y, u, v;
};

int Fail(const char* message)
{
    std::fprintf(stderr, "ogv-encode: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return Fail("usage: ogv-encode WIDTH HEIGHT FPS QUALITY OUTPUT.ogv < frames.rgb");
    const int pictureWidth = std::atoi(argv[1]);
    const int pictureHeight = std::atoi(argv[2]);
    const int fps = std::atoi(argv[3]);
    const int quality = std::atoi(argv[4]);
    if (pictureWidth <= 0 || pictureHeight <= 0 || fps <= 0 || quality < 0 || quality > 63)
        return Fail("bad size, rate or quality");

    th_info info;
    th_info_init(&info);
    // Theora codes whole 16x16 macroblocks, so sizes are rounded up: 1080 becomes 1095 & ~15 =
    // 1088, while 1920 stays as it is.
    info.frame_width = (pictureWidth + 15) & ~15;
    info.frame_height = (pictureHeight + 15) & ~15;
    info.pic_width = pictureWidth;
    info.pic_height = pictureHeight;
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = fps;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.quality = quality;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (!encoder)
        return Fail("the encoder refused the settings");
    // At most one second passes between keyframes, which bounds how far a seek has to decode. The
    // variable is not const because the encoder writes back the interval it actually adopted.
    int keyframeInterval = fps;
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframeInterval, sizeof(keyframeInterval));

    std::FILE* out = std::fopen(argv[5], "wb");
    if (!out)
        return Fail("cannot write the output file");

    ogg_stream_state stream;
    ogg_stream_init(&stream, Serial);
    ogg_page page;
    ogg_packet packet;
    th_comment comment;
    th_comment_init(&comment);
    // Stays false after any failed write. WritePage stands first in each && so that it still runs
    // and the page loops drain normally.
    bool written = true;
    // The identification header goes on a page of its own, the other headers follow.
    for (bool first = true; th_encode_flushheader(encoder, &comment, &packet) > 0; first = false)
    {
        ogg_stream_packetin(&stream, &packet);
        while (first && ogg_stream_flush(&stream, &page))
            written = WritePage(out, page) && written;
    }
    // Forces out the remaining headers so that the first video packet starts on a fresh page, as
    // the Ogg mapping of Theora requires.
    while (ogg_stream_flush(&stream, &page))
        written = WritePage(out, page) && written;

    const size_t frameBytes = static_cast<size_t>(pictureWidth) * pictureHeight * 3;
    std::vector<unsigned char> current(frameBytes), next(frameBytes);
    Planes planes(static_cast<int>(info.frame_width), static_cast<int>(info.frame_height));
    // A short read counts as the end of input, so an incomplete trailing frame is dropped.
    bool haveCurrent = std::fread(current.data(), 1, frameBytes, stdin) == frameBytes;
    int frames = 0;
    while (haveCurrent)
    {
        // Reading one frame ahead shows whether the current one is the last, which
        // th_encode_packetout must be told so that it marks the end of the stream.
        const bool haveNext = std::fread(next.data(), 1, frameBytes, stdin) == frameBytes;
        planes.Fill(current, pictureWidth, pictureHeight);
        th_ycbcr_buffer buffer;
        planes.Describe(buffer);
        th_encode_ycbcr_in(encoder, buffer);
        while (th_encode_packetout(encoder, haveNext ? 0 : 1, &packet) > 0)
        {
            ogg_stream_packetin(&stream, &packet);
            // Yields a page only once enough data has gathered; whatever remains after the last
            // frame is flushed below the loop.
            while (ogg_stream_pageout(&stream, &page))
                written = WritePage(out, page) && written;
        }
        ++frames;
        // Exchanges the buffers without copying pixels; the old frame's storage is overwritten by
        // the next read.
        current.swap(next);
        haveCurrent = haveNext;
    }
    while (ogg_stream_flush(&stream, &page))
        written = WritePage(out, page) && written;

    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    // fclose writes out buffered data, so a full disk may show up only here.
    const bool closed = std::fclose(out) == 0;
    if (frames == 0)
        return Fail("no frames on the input");
    if (!written || !closed)
        return Fail("writing the output file failed");
    return 0;
}
