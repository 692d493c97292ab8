/*
 * Allocates a frame's zero-filled pixel buffer once; 640 x 480 takes 1,228,800 bytes.
 */
#include "platform/theoraplayer/TheoraVideoFrame.h"

#include <cstddef>

TheoraVideoFrame::TheoraVideoFrame(int width, int height)
    : pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4), width(width),
      height(height)
{
}
