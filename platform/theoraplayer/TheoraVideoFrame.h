#pragma once

#include <vector>

// One decoded picture of a clip: width × height pixels of four bytes (B, G, R, A), rows packed
// without padding.
class TheoraVideoFrame
{
public:
    TheoraVideoFrame(int width, int height);

    unsigned char* getBuffer() { return pixels.data(); }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // The frame's number in the video, from 0.
    unsigned long getFrameNumber() const { return static_cast<unsigned long>(number); }
    // When the frame is due, in seconds from the start of the video.
    float getTimeToDisplay() const { return static_cast<float>(time); }

private:
    friend class TheoraVideoClip;

    std::vector<unsigned char> pixels;
    int width;
    int height;
    long number = 0;
    // How many times the clip had restarted when the frame was decoded.
    int iteration = 0;
    double time = 0;
};
