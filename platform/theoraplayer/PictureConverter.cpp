/*
 * Turns a rectangle of a decoded Theora frame into 32-bit pixels through libyuv, and can then
 * overwrite their alpha with another rectangle's brightness. The conversion has to run first,
 * since it fills the alpha bytes itself.
 */
#include "platform/theoraplayer/PictureConverter.h"

#include <libyuv.h>

#include <array>

namespace TheoraPlayer
{
namespace
{

const unsigned char* PlaneAt(const th_img_plane& plane, int x, int y)
{
    return plane.data + static_cast<long>(y) * plane.stride + x;
}

std::array<unsigned char, 256> MakeAlphaTable()
{
    std::array<unsigned char, 256> table{};
    for (int luma = 0; luma < 256; ++luma)
    {
        // Stretches the video range 16 to 235 over 0 to 255, rounding down: luma 125 gives 109 *
        // 255 / 219 = 126.
        if (luma <= 16)
            table[luma] = 0;
        else if (luma >= 235)
            table[luma] = 255;
        else
            table[luma] = static_cast<unsigned char>((luma - 16) * 255 / 219);
    }
    return table;
}

} // namespace

void ConvertToBgrx(th_ycbcr_buffer planes, th_pixel_fmt format, const PictureArea& area,
                   unsigned char* output)
{
    // Chroma planes are halved in both directions for 4:2:0 and only across for 4:2:2. An area at
    // (10, 6) starts at chroma (5, 3), (5, 6) or, for 4:4:4, (10, 6).
    const int chromaX = format == TH_PF_444 ? area.x : area.x / 2;
    const int chromaY = format == TH_PF_420 ? area.y / 2 : area.y;
    const unsigned char* y = PlaneAt(planes[0], area.x, area.y);
    const unsigned char* u = PlaneAt(planes[1], chromaX, chromaY);
    const unsigned char* v = PlaneAt(planes[2], chromaX, chromaY);
    const int stride = area.width * 4;
    switch (format)
    {
    case TH_PF_444:
        libyuv::I444ToARGB(y, planes[0].stride, u, planes[1].stride, v, planes[2].stride, output, stride,
                           area.width, area.height);
        break;
    case TH_PF_422:
        libyuv::I422ToARGB(y, planes[0].stride, u, planes[1].stride, v, planes[2].stride, output, stride,
                           area.width, area.height);
        break;
    default:
        libyuv::I420ToARGB(y, planes[0].stride, u, planes[1].stride, v, planes[2].stride, output, stride,
                           area.width, area.height);
        break;
    }
}

void CopyLumaToAlpha(const th_img_plane& luma, const PictureArea& area, unsigned char* output)
{
    static const std::array<unsigned char, 256> alphaOfLuma = MakeAlphaTable();
    for (int row = 0; row < area.height; ++row)
    {
        const unsigned char* source = PlaneAt(luma, area.x, area.y + row);
        // The output rows are packed without padding, and the 3 selects the A byte of the first
        // pixel.
        unsigned char* alpha = output + static_cast<long>(row) * area.width * 4 + 3;
        for (int column = 0; column < area.width; ++column, alpha += 4)
            *alpha = alphaOfLuma[source[column]];
    }
}

} // namespace TheoraPlayer
