#pragma once

#include <theora/codec.h>

namespace TheoraPlayer
{

// A rectangle of the decoded (coded) frame, in luma pixels.
struct PictureArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Writes the area of a decoded frame as B, G, R, A bytes (A = 255), width × 4 bytes a row.
void ConvertToBgrx(th_ycbcr_buffer planes, th_pixel_fmt format, const PictureArea& area,
                   unsigned char* output);

// Replaces the A bytes of the output by the area's luma: video black (16) and below is
// transparent, video white (235) and above opaque.
void CopyLumaToAlpha(const th_img_plane& luma, const PictureArea& area, unsigned char* output);

} // namespace TheoraPlayer
