#pragma once

#include "OgvEncoder.h"

#include "platform/theoraplayer/TheoraPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KavoTest
{

// A data source over a copy of the bytes, as the engine makes one for a cached video.
inline TheoraDataSource* MemorySource(const std::vector<unsigned char>& bytes,
                                      const std::string& name = "clip.ogv")
{
    unsigned char* data = new unsigned char[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), data);
    return new TheoraMemoryFileDataSource(data, static_cast<long>(bytes.size()), name);
}

inline Rgb PixelAt(TheoraVideoFrame& frame, int x, int y)
{
    const unsigned char* pixel = frame.getBuffer() + (static_cast<std::size_t>(y) * frame.getWidth() + x) * 4;
    return {pixel[2], pixel[1], pixel[0]};
}

inline int AlphaAt(TheoraVideoFrame& frame, int x, int y)
{
    return frame.getBuffer()[(static_cast<std::size_t>(y) * frame.getWidth() + x) * 4 + 3];
}

// Lossy coding and YUV rounding move a colour by a few steps.
inline ::testing::AssertionResult ColourNear(const Rgb& actual, const Rgb& expected, int tolerance = 8)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") is not near (" << expected.r
           << ", " << expected.g << ", " << expected.b << ")";
}

// The frame due now once the workers have decoded the given frame number or a later one; null
// when that does not happen within seconds.
inline TheoraVideoFrame* WaitForFrame(TheoraVideoClip& clip, long number = 0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        TheoraVideoFrame* frame = clip.getNextFrame();
        if (frame && static_cast<long>(frame->getFrameNumber()) >= number)
            return frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// A manager with two workers for each test; messages are collected instead of printed.
class TheoraPlayerTest : public ::testing::Test
{
protected:
    TheoraPlayerTest() { TheoraVideoManager::setLogFunction(&CollectMessage); }
    ~TheoraPlayerTest() override
    {
        manager.reset();
        TheoraVideoManager::setLogFunction(nullptr);
        std::lock_guard<std::mutex> lock(MessageMutex());
        MessageList().clear();
    }

    TheoraVideoClip* Open(const std::vector<unsigned char>& bytes, TheoraOutputMode mode = TH_BGRX,
                          int precached = 0)
    {
        return manager->createVideoClip(MemorySource(bytes), mode, precached, false);
    }

    static std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(MessageMutex());
        return MessageList();
    }

    std::unique_ptr<TheoraVideoManager> manager = std::make_unique<TheoraVideoManager>(2);

private:
    static std::mutex& MessageMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& MessageList()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static void CollectMessage(std::string message)
    {
        std::lock_guard<std::mutex> lock(MessageMutex());
        MessageList().push_back(message);
    }
};

} // namespace KavoTest
