#pragma once

#include <cstdint>

namespace Kavo
{

// A screen resolution; colour depth and refresh rate are not part of it.
class VideoMode
{
public:
    VideoMode(std::int32_t width, std::int32_t height) : width(width), height(height) {}

    std::int32_t width;
    std::int32_t height;
};

bool operator==(const VideoMode& a, const VideoMode& b);
bool operator!=(const VideoMode& a, const VideoMode& b);

} // namespace Kavo
