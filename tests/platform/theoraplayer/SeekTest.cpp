#include "TheoraTestSupport.h"

#include "tests/platform/audiere/OggTone.h"

#include <condition_variable>
#include <random>

using namespace KavoTest;

namespace
{

using Seek = TheoraPlayerTest;

// A seek is decoded by the workers; the frame it shows is the target's, decoded from its keyframe.
void ExpectSeekShows(TheoraVideoClip& clip, long number)
{
    ASSERT_TRUE(clip.waitForFrame()) << number;
    EXPECT_FALSE(clip.isSeekPending());
    TheoraVideoFrame* frame = WaitForFrame(clip);
    ASSERT_TRUE(frame) << number;
    EXPECT_EQ(static_cast<unsigned long>(number), frame->getFrameNumber());
    EXPECT_TRUE(ColourNear(PixelAt(*frame, 4, 4), FrameColour(static_cast<int>(number)))) << number;
}

TEST_F(Seek, ToEveryFrameBetweenKeyframes)
{
    OgvLayout layout;
    layout.keyframeInterval = 4;
    TheoraVideoClip* clip = Open(EncodeSolidFrames(layout));
    ASSERT_TRUE(clip);
    for (int number : {5, 2, 9, 0, 7, 3, 4, 8, 1, 6, 6})
    {
        clip->seekToFrame(number);
        ExpectSeekShows(*clip, number);
        EXPECT_NEAR(number / 10.0f, clip->getTimePosition(), 1e-6);
    }
    // Playing goes on from the sought frame.
    clip->popFrame();
    clip->update(0.1f);
    TheoraVideoFrame* next = WaitForFrame(*clip, 7);
    ASSERT_TRUE(next);
    EXPECT_EQ(7u, next->getFrameNumber());
}

TEST_F(Seek, SecondsAreKeptWithinTheVideo)
{
    OgvLayout layout;
    layout.keyframeInterval = 3;
    TheoraVideoClip* clip = Open(EncodeSolidFrames(layout));
    ASSERT_TRUE(clip);
    const struct
    {
        float seconds;
        long frame;
        float time;
    } cases[] = {
        {0.25f, 2, 0.25f}, {0.3f, 3, 0.3f}, {0.0f, 0, 0.0f},  {0.99f, 9, 0.99f},
        {1.0f, 9, 0.9f},   {5.0f, 9, 0.9f}, {-1.0f, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        clip->seek(c.seconds);
        ExpectSeekShows(*clip, c.frame);
        EXPECT_NEAR(c.time, clip->getTimePosition(), 1e-6) << c.seconds;
        EXPECT_FALSE(clip->isDone()) << c.seconds;
    }
    for (int frame : {-5, 12})
    {
        clip->seekToFrame(frame);
        ExpectSeekShows(*clip, frame < 0 ? 0 : 9);
    }
}

// Frame k: a grey top band with a marker of FrameColour (k) in cell k of its 256 cells of 8 × 8,
// over a strip whose grey fades a step a frame, and (in the large form, a page per frame) noise, a
// band of which is new in each frame: too little for the encoder to make every frame a keyframe.
// Between keyframes the fade is coded as a small change to the frame before, so a frame decoded
// from the wrong reference shows the wrong grey.
constexpr int MarkerCells = 256;
constexpr int Width = 256;
const Rgb Grey{128, 128, 128};

int FadeLevel(long frame)
{
    return 20 + static_cast<int>(frame) * 3 / 2;
}

std::vector<unsigned char> EncodeMarkers(int frames, bool noisy)
{
    OgvLayout layout;
    layout.pagePerFrame = noisy;
    layout.pictureWidth = Width;
    layout.pictureHeight = noisy ? 128 : 80;
    layout.frames = frames;
    layout.fps = 25;
    layout.keyframeInterval = 8;
    std::mt19937 random(7);
    std::vector<int> noise(Width * 48);
    for (int& value : noise)
        value = static_cast<int>(random() & 0xFF);
    return EncodeOgv(layout,
                     [&](int frame, int x, int y)
                     {
                         if (y >= 80)
                         {
                             if (x == 0 && y == 80)
                                 for (int i = 0; i < Width * 16; ++i)
                                     noise[(frame % 3) * Width * 16 + i] = static_cast<int>(random() & 0xFF);
                             const int grey = noise[(y - 80) * Width + x];
                             return Rgb{grey, grey, grey};
                         }
                         if (y >= 64)
                             return Rgb{FadeLevel(frame), FadeLevel(frame), FadeLevel(frame)};
                         return (y / 8) * (Width / 8) + x / 8 == frame % MarkerCells ? FrameColour(frame)
                                                                                     : Grey;
                     });
}

void ExpectMarkerFrame(TheoraVideoClip& clip, long number)
{
    ASSERT_TRUE(clip.waitForFrame()) << number;
    TheoraVideoFrame* frame = WaitForFrame(clip);
    ASSERT_TRUE(frame) << number;
    ASSERT_EQ(static_cast<unsigned long>(number), frame->getFrameNumber());
    for (int cell = 0; cell < MarkerCells; ++cell)
    {
        const Rgb expected = cell == number % MarkerCells ? FrameColour(static_cast<int>(number)) : Grey;
        // A chroma block covers four cells: a marker bleeds a little into its neighbours.
        EXPECT_TRUE(
            ColourNear(PixelAt(*frame, cell % (Width / 8) * 8 + 4, cell / (Width / 8) * 8 + 4), expected, 24))
            << "frame " << number << ", cell " << cell;
    }
    const int fade = FadeLevel(number);
    for (int x : {4, 124, 250})
        EXPECT_TRUE(ColourNear(PixelAt(*frame, x, 72), {fade, fade, fade}))
            << "frame " << number << ", fade at " << x;
}

// Seeks decode from the keyframe before their frame. In long files the keyframe is found by
// halving the file, also when a sound track's pages lie between the video's.
TEST_F(Seek, DecodesFromTheKeyframeBefore)
{
    const std::vector<unsigned char> small = EncodeMarkers(40, false);
    const std::vector<unsigned char> large = EncodeMarkers(120, true);
    ASSERT_GT(large.size(), 200000u);
    const std::vector<unsigned char> muxed = Multiplex(large, EncodeOggTone({2, 441.0, 8.0, 0.5}));
    const struct
    {
        const char* name;
        const std::vector<unsigned char>& bytes;
        std::vector<int> targets;
    } cases[] = {
        {"small", small, {20, 3, 9, 8, 7, 39, 0, 17, 31, 30}},
        {"large", large, {100, 17, 16, 15, 119, 1, 0, 63, 64, 70, 5, 12, 13, 14, 110, 22}},
        {"muxed", muxed, {100, 17, 16, 15, 119, 1, 0, 63, 64, 70, 5, 12, 13, 14, 110, 22}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TheoraVideoClip* clip = Open(c.bytes);
        ASSERT_TRUE(clip);
        ASSERT_EQ(c.name == std::string("small") ? 40 : 120, clip->getNumFrames());
        ExpectMarkerFrame(*clip, 0);
        for (int number : c.targets)
        {
            clip->seekToFrame(number);
            ExpectMarkerFrame(*clip, number);
        }
        manager->destroyVideoClip(clip);
    }
}

TEST_F(Seek, PausedClipsShowTheSoughtFrameAndStayThere)
{
    TheoraVideoClip* clip = Open(EncodeSolidFrames({}));
    ASSERT_TRUE(clip);
    clip->pause();
    clip->seek(0.6f);
    ExpectSeekShows(*clip, 6);
    clip->update(0.2f);
    EXPECT_FLOAT_EQ(0.6f, clip->getTimePosition());
}

TEST_F(Seek, NewRoundOfALoopStartsFromTheSoughtFrame)
{
    TheoraVideoClip* clip = Open(EncodeSolidFrames({}));
    ASSERT_TRUE(clip);
    clip->setAutoRestart(true);
    clip->update(2.35f);
    clip->seekToFrame(8);
    ExpectSeekShows(*clip, 8);
    clip->popFrame();
    for (int number : {9, 0, 1})
    {
        clip->update(0.1f);
        TheoraVideoFrame* frame = WaitForFrame(*clip, number == 9 ? 9 : 0);
        ASSERT_TRUE(frame);
        EXPECT_EQ(static_cast<unsigned long>(number), frame->getFrameNumber());
        clip->popFrame();
    }
}

// Reads block while the gate is closed, as a slow disk or a stalled network share would.
class GatedSource : public TheoraDataSource
{
public:
    explicit GatedSource(std::vector<unsigned char> bytes) : bytes(std::move(bytes)) {}

    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }

    int read(void* output, int byteCount) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [this] { return open; });
        const std::size_t count = std::min(static_cast<std::size_t>(byteCount), bytes.size() - position);
        std::copy_n(bytes.begin() + static_cast<long>(position), count, static_cast<unsigned char*>(output));
        position += count;
        return static_cast<int>(count);
    }
    void seek(unsigned long byteIndex) override { position = std::min<std::size_t>(byteIndex, bytes.size()); }
    std::string repr() override { return "gated.ogv"; }
    unsigned long size() override { return bytes.size(); }
    unsigned long tell() override { return position; }

private:
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
};

TEST_F(Seek, WaitingForAFrameIsBounded)
{
    EXPECT_FLOAT_EQ(1.0f, manager->getFrameWaitTimeout());
    manager->setFrameWaitTimeout(0.05f);
    EXPECT_FLOAT_EQ(0.05f, manager->getFrameWaitTimeout());
    auto* source = new GatedSource(EncodeSolidFrames({}));
    TheoraVideoClip* clip = manager->createVideoClip(source, TH_BGRX, 0, false);
    // However the test ends, the worker must not stay blocked.
    const std::shared_ptr<void> reopen(nullptr, [source](void*) { source->Open(); });
    ASSERT_TRUE(clip);
    ASSERT_TRUE(WaitForFrame(*clip));

    source->Close();
    clip->seekToFrame(5);
    EXPECT_FALSE(clip->waitForFrame());
    EXPECT_TRUE(clip->isSeekPending());
    EXPECT_EQ(0, clip->getNumReadyFrames());
    EXPECT_FALSE(clip->getNextFrame());

    source->Open();
    manager->setFrameWaitTimeout(10.0f);
    ExpectSeekShows(*clip, 5);
}

} // namespace
