// Decodes a 640 × 360, 30 fps video of 10 s (moving gradients, encoded with libtheoraenc at start)
// and prints times per frame:
//  - decoding and the YUV to BGRX conversion, each on its own, on one thread;
//  - playback through a clip of the video manager (one decoding worker), as the video component
//    plays it: update by 1/30 s, take the frame, upload it into a 640 × 360 RGBA32 texture of the
//    Direct3D 9 device, pop it; the main thread's share is given apart from the wait for the worker.
// Last, the sum of the three means a frame. The upload is left out when no device can be made.
// Usage: bench_theora_decode

#include "tests/platform/theoraplayer/OgvEncoder.h"

#include "Kavo/application/Window.h"
#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/resources/Storage.h"
#include "platform/theoraplayer/PictureConverter.h"
#include "platform/theoraplayer/TheoraPlayer.h"
#include "platform/theoraplayer/TheoraStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int Width = 640;
constexpr int Height = 360;
constexpr int Fps = 30;
// 10 s at 30 fps make 300 frames.
constexpr int Frames = 10 * Fps;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Collects one sample per frame in milliseconds. Mean gives 0 without samples, so a step that was
// not measured adds nothing to the final sum.
struct Times
{
    std::vector<double> milliseconds;

    void Add(Clock::duration duration) { milliseconds.push_back(Milliseconds(duration)); }
    double Mean() const
    {
        double sum = 0;
        for (double value : milliseconds)
            sum += value;
        return milliseconds.empty() ? 0.0 : sum / milliseconds.size();
    }
    void Print(const char* what)
    {
        if (milliseconds.empty())
            return;
        // Sorts the samples in place, so their frame order is lost; the mean does not depend on
        // it. Sorting puts the maximum last and lets the percentile be read by index: with 300
        // samples, 300 * 95 / 100 = 285, the 286th smallest. The division rounds down, so the
        // index stays below the size even for one sample.
        std::sort(milliseconds.begin(), milliseconds.end());
        double sum = 0;
        for (double value : milliseconds)
            sum += value;
        std::printf("  %-34s mean %6.3f ms   95%% %6.3f ms   max %6.3f ms\n", what, sum / milliseconds.size(),
                    milliseconds[milliseconds.size() * 95 / 100], milliseconds.back());
    }
};

std::vector<unsigned char> EncodeGradients()
{
    KavoTest::OgvLayout layout;
    layout.pictureWidth = Width;
    layout.pictureHeight = Height;
    layout.frames = Frames;
    layout.fps = Fps;
    layout.quality = 48;
    layout.fastest = true;
    return KavoTest::EncodeOgv(
        layout,
        [](int frame, int x, int y)
        {
            // Maps a sine of -1 to 1 onto 1 to 255, so a channel never leaves the range of a byte.
            const auto wave = [](double phase) { return static_cast<int>(128 + 127 * std::sin(phase)); };
            // The frame number shifts each phase, so the whole picture changes from frame to
            // frame: red moves 4 pixels a frame towards smaller x, green 3 pixels towards larger
            // y, and blue runs along the diagonal.
            return KavoTest::Rgb{wave((x + 4.0 * frame) / 40), wave((y - 3.0 * frame) / 30),
                                 wave((x + y + 5.0 * frame) / 60)};
        });
}

// Gives every reader a source over its own copy of the file, so the decoding test and the playback
// both start from the first byte. The copy is handed to the source, and nothing here deletes it.
TheoraDataSource* Source(const std::vector<unsigned char>& bytes)
{
    auto* data = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), data);
    return new TheoraMemoryFileDataSource(data, static_cast<long>(bytes.size()), "gradients.ogv");
}

// The mean decode plus conversion time a frame.
double DecodeAndConvert(const std::vector<unsigned char>& bytes)
{
    // Declared before the stream, which is built on a reference to it, so that it is destroyed
    // after the stream.
    std::unique_ptr<TheoraDataSource> source(Source(bytes));
    TheoraPlayer::TheoraStream stream(*source);
    std::string error;
    if (!stream.Open(error))
    {
        std::printf("cannot open the video: %s\n", error.c_str());
        return 0;
    }
    // Theora codes frames in multiples of 16 pixels, so 360 rows need a coded height of at least
    // 368. The offsets tell where the visible picture lies inside the coded frame.
    const th_info& info = stream.Info();
    TheoraPlayer::PictureArea area;
    area.x = static_cast<int>(info.pic_x);
    area.y = static_cast<int>(info.pic_y);
    area.width = Width;
    area.height = Height;
    // One buffer of 640 * 360 * 4 = 921,600 bytes serves all frames, so allocation stays out of
    // the conversion times.
    std::vector<unsigned char> pixels(Width * Height * 4);
    Times decoding, converting;
    long number = 0;
    for (;;)
    {
        const Clock::time_point start = Clock::now();
        const TheoraPlayer::TheoraStream::Step step = stream.DecodeNext(number);
        // Leaves before the sample is added, so the call that finds the end does not lower the
        // decoding mean.
        if (step == TheoraPlayer::TheoraStream::Step::End)
            break;
        decoding.Add(Clock::now() - start);
        // Fetching the planes counts as conversion, not as decoding.
        const Clock::time_point converted = Clock::now();
        th_ycbcr_buffer planes;
        stream.Picture(planes);
        TheoraPlayer::ConvertToBgrx(planes, info.pixel_fmt, area, pixels.data());
        converting.Add(Clock::now() - converted);
    }
    std::printf("one thread, %zu frames:\n", converting.milliseconds.size());
    decoding.Print("decode (libtheora)");
    converting.Print("convert to BGRX (libyuv)");
    return decoding.Mean() + converting.Mean();
}

// The device when one can be made (an OpenGL context, off-screen when there is no display).
struct Device
{
    // The device is built on this storage, so the storage is declared first and destroyed last.
    Kavo::Storage storage;
    std::unique_ptr<Kavo::RenderDeviceDX9> device;
    std::unique_ptr<Kavo::Window> window;
    std::unique_ptr<Kavo::RenderTexture> texture;

    Device()
    {
        storage.Mount(KAVO_FRAMEWORK_DATA, true);
        device = std::make_unique<Kavo::RenderDeviceDX9>(storage);
        window.reset(device->CreateWindow(Kavo::IntRect(0, 0, Width, Height)));
        // When Init fails the texture stays null, and Play takes that as the sign to leave out the
        // upload.
        if (device->Init(Kavo::VideoMode(Width, Height), false, false))
        {
            texture.reset(device->CreateTexture(Kavo::IntegerVector(Width, Height),
                                                Kavo::RenderTexture::RGBA32, 32, false));
            // As the video component makes its frame texture.
            texture->SetMaskWanted(false);
        }
    }
    // The order matters: the texture goes before the device that made it, and the device before
    // its window. Left to the members' reverse order, the window would be destroyed ahead of the
    // device.
    ~Device()
    {
        texture.reset();
        device.reset();
    }
};

// The mean upload time a frame (0 without a texture).
double Play(const std::vector<unsigned char>& bytes, Kavo::RenderTexture* texture)
{
    TheoraVideoManager manager(1);
    manager.setFrameWaitTimeout(5.0f);
    TheoraVideoClip* clip = manager.createVideoClip(Source(bytes), TH_BGRX, 0, false);
    if (!clip)
        return 0;
    // Each pass splits its time in two: the wait for the worker, and everything else the main
    // thread does. The upload is measured inside the second part, so it is counted there as well.
    Times waiting, mainThread, uploading;
    const Clock::time_point start = Clock::now();
    int shown = 0;
    for (int number = 0; number < Frames; ++number)
    {
        Clock::time_point step = Clock::now();
        // The first pass does not advance the clip, so frame 0 is asked for at time zero; 300
        // passes make 299 updates.
        if (number > 0)
            clip->update(1.0f / Fps);
        // Holds the update alone for now; the time after the wait is added at the end of the pass.
        Clock::duration own = Clock::now() - step;
        step = Clock::now();
        clip->waitForFrame();
        waiting.Add(Clock::now() - step);
        step = Clock::now();
        // Without a frame the pass still counts in the wall and main thread times but not in the
        // shown frames, so the printed count can be below 300.
        if (TheoraVideoFrame* frame = clip->getNextFrame())
        {
            if (texture)
            {
                const Clock::time_point upload = Clock::now();
                texture->Upload(Kavo::IntegerVector(frame->getWidth(), frame->getHeight()),
                                Kavo::RenderTexture::RGBA32, 32, frame->getBuffer(),
                                static_cast<unsigned>(frame->getWidth() * frame->getHeight() * 4), nullptr);
                uploading.Add(Clock::now() - upload);
            }
            // Popped only after the upload, because the pixels read there belong to the frame.
            clip->popFrame();
            ++shown;
        }
        own += Clock::now() - step;
        mainThread.Add(own);
    }
    const double wall = Milliseconds(Clock::now() - start);
    std::printf("playback through a clip, one worker, %d of %d frames shown:\n", shown, Frames);
    // Divides by all 300 passes, shown or not: a wall time of 600 ms gives 2 ms a frame and 500
    // frames per second.
    std::printf("  %-34s %6.3f ms a frame (%.0f frames per second)\n", "wall time", wall / Frames,
                Frames * 1000.0 / wall);
    waiting.Print("main thread waiting for the worker");
    mainThread.Print("main thread otherwise");
    if (texture)
        uploading.Print("of which texture upload");
    else
        std::printf("  no Direct3D 9 device: upload not measured\n");
    // The clip goes back to its manager while the manager still exists; the manager is destroyed
    // on return.
    manager.destroyVideoClip(clip);
    return uploading.Mean();
}

} // namespace

int main()
{
    TheoraVideoManager::setLogFunction(nullptr);
    const Clock::time_point start = Clock::now();
    const std::vector<unsigned char> bytes = EncodeGradients();
    std::printf("%d x %d, %d fps, %d frames (%.1f MB) encoded in %.1f s\n", Width, Height, Fps, Frames,
                bytes.size() / 1e6, Milliseconds(Clock::now() - start) / 1000);
    const double decodeAndConvert = DecodeAndConvert(bytes);
    // Made after the one-thread test, so setting up the device falls outside the decoding times.
    Device device;
    const double upload = Play(bytes, device.texture.get());
    // Adds means measured in separate passes. Without a device the upload part is 0, and the sum
    // covers decoding and conversion only.
    std::printf("decode + convert + upload: %.3f ms a frame (target under 4 ms)\n", decodeAndConvert + upload);
    return 0;
}
