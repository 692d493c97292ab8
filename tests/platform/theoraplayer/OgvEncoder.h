#pragma once

#include <theora/codec.h>

#include <functional>
#include <vector>

namespace KavoTest
{

struct Rgb
{
    int r = 0;
    int g = 0;
    int b = 0;
};

// What EncodeOgv makes: the picture sits at (pictureX, pictureY) in a coded frame padded to
// multiples of 16.
struct OgvLayout
{
    int pictureWidth = 32;
    int pictureHeight = 32;
    int pictureX = 0;
    int pictureY = 0;
    int frames = 10;
    int fps = 10;
    th_pixel_fmt pixelFormat = TH_PF_420;
    // A keyframe at least every this many frames (at most 64).
    int keyframeInterval = 64;
    // 0..63.
    int quality = 63;
    // Faster, coarser encoding (benchmarks).
    bool fastest = false;
    // A page for each frame, instead of libogg's pages of four packets or more.
    bool pagePerFrame = false;
};

// The colour of picture pixel (x, y) in a frame.
using OgvPainter = std::function<Rgb(int frame, int x, int y)>;

// An Ogg file with one Theora stream. The padding around the picture is magenta.
std::vector<unsigned char> EncodeOgv(const OgvLayout& layout, const OgvPainter& painter);

// Ten well-separated colours, one per frame (repeating).
Rgb FrameColour(int frame);
// Every frame one solid colour: FrameColour (frame).
std::vector<unsigned char> EncodeSolidFrames(const OgvLayout& layout);

// Two Ogg files of different streams as one: all first pages, then the other pages alternately.
std::vector<unsigned char> Multiplex(const std::vector<unsigned char>& first,
                                     const std::vector<unsigned char>& second);

} // namespace KavoTest
