/*
 * Checks playback from encoded bytes to finished frames. The tests encode a small video, open it
 * as a clip, wait for a decoded frame, compare it with what was painted, then pop it and advance
 * the clip's clock. Time comes from the seconds passed to update, not from real time, so due,
 * late, paused and looping frames can be tested exactly. At the default 10 frames a second, frame
 * n is due at n / 10 s and ten frames end at 1 s.
 */
#include "TheoraTestSupport.h"

#include "tests/platform/audiere/OggTone.h"
#include "tests/support/TempFolder.h"

#include <fstream>

using namespace KavoTest;

namespace
{

using Playback = TheoraPlayerTest;

// Frames 0..9 come in order as the clock reaches them, each its own colour, and the clip is done
// when the clock reaches the end.
void PlayThrough(TheoraVideoClip& clip)
{
    // Needs a clip of ten frames at 10 frames a second, at least 32 x 32 pixels, standing at time
    // 0. A failed ASSERT leaves this function only; the calling test goes on.
    for (int number = 0; number < 10; ++number)
    {
        TheoraVideoFrame* frame = WaitForFrame(clip, number);
        ASSERT_TRUE(frame) << number;
        EXPECT_EQ(static_cast<unsigned long>(number), frame->getFrameNumber());
        ASSERT_EQ(clip.getWidth(), frame->getWidth());
        ASSERT_EQ(clip.getHeight(), frame->getHeight());
        for (const auto& [x, y] : {std::pair{0, 0}, {31, 31}, {16, 5}})
        {
            EXPECT_TRUE(ColourNear(PixelAt(*frame, x, y), FrameColour(number)))
                << number << " at " << x << ", " << y;
            EXPECT_EQ(255, AlphaAt(*frame, x, y));
        }
        clip.popFrame();
        // Even with frame 9 popped and none left, the clip is not done: the end comes from the
        // clock, when the tenth update brings it to 1 s.
        EXPECT_FALSE(clip.isDone());
        clip.update(0.1f);
    }
    EXPECT_TRUE(clip.isDone());
}

TEST_F(Playback, FramesComeOneByOneWithTheirColours)
{
    TheoraVideoClip* clip = Open(EncodeSolidFrames({}));
    ASSERT_TRUE(clip);
    EXPECT_EQ(32, clip->getWidth());
    EXPECT_EQ(32, clip->getHeight());
    EXPECT_FLOAT_EQ(10.0f, clip->getFPS());
    EXPECT_EQ(10, clip->getNumFrames());
    EXPECT_FLOAT_EQ(1.0f, clip->getDuration());
    EXPECT_EQ(TH_BGRX, clip->getOutputMode());
    EXPECT_EQ("clip.ogv", clip->getName());
    PlayThrough(*clip);
    manager->destroyVideoClip(clip);
}

TEST_F(Playback, FileSourceStreamsFromDisk)
{
    const TempFolder folder = TempFolder::Unique();
    const std::vector<unsigned char> bytes = EncodeSolidFrames({});
    folder.WriteFile("clip.ogv", std::string(bytes.begin(), bytes.end()));
    const std::string path = (folder.Path() / "clip.ogv").string();
    TheoraVideoClip* clip = manager->createVideoClip(new TheoraFileDataSource(path), TH_BGRX, 0, false);
    ASSERT_TRUE(clip);
    EXPECT_EQ(path, clip->getName());
    PlayThrough(*clip);
}

TEST_F(Playback, SoundTrackIsSkipped)
{
    const std::vector<unsigned char> video = EncodeSolidFrames({});
    const std::vector<unsigned char> sound = EncodeOggTone({2, 441.0, 1.0, 0.5});
    // Both orders, so that the Theora stream is once the first and once the second in the file.
    for (const std::vector<unsigned char>& bytes : {Multiplex(video, sound), Multiplex(sound, video)})
    {
        TheoraVideoClip* clip = Open(bytes);
        ASSERT_TRUE(clip);
        EXPECT_FLOAT_EQ(1.0f, clip->getDuration());
        PlayThrough(*clip);
        manager->destroyVideoClip(clip);
    }
}

// Frames are the picture, not the coded frame padded to multiples of 16 around it: every quadrant
// shows its colour and none of the magenta padding.
TEST_F(Playback, FramesAreThePictureInEveryPixelFormat)
{
    const Rgb quadrants[4] = {{220, 40, 40}, {40, 220, 40}, {40, 40, 220}, {230, 230, 230}};
    // Position plus size is rounded up: 30 x 18 at (2, 6) reaches 32 x 24 and is coded as 32 x 32.
    // Formats with halved chroma get even positions and sizes, so no chroma sample averages
    // picture and padding together; the odd 31 x 17 at (1, 3) is 4:4:4.
    const struct
    {
        int width, height, x, y;
        th_pixel_fmt format;
    } cases[] = {
        {32, 32, 0, 0, TH_PF_420}, {30, 18, 2, 6, TH_PF_420}, {30, 18, 0, 0, TH_PF_420},
        {30, 18, 2, 6, TH_PF_422}, {31, 17, 1, 3, TH_PF_444}, {48, 20, 0, 10, TH_PF_420},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " at " << c.x << "," << c.y << " format " << c.format);
        OgvLayout layout;
        layout.pictureWidth = c.width;
        layout.pictureHeight = c.height;
        layout.pictureX = c.x;
        layout.pictureY = c.y;
        layout.pixelFormat = c.format;
        layout.frames = 2;
        // Odd sizes round down: 31 x 17 gives halves of 15 and 8, so the centres tested are (7,
        // 4), (22, 4), (7, 12) and (22, 12).
        const int halfWidth = c.width / 2;
        const int halfHeight = c.height / 2;
        TheoraVideoClip* clip =
            Open(EncodeOgv(layout, [&](int, int x, int y)
                           { return quadrants[(y < halfHeight ? 0 : 2) + (x < halfWidth ? 0 : 1)]; }));
        ASSERT_TRUE(clip);
        EXPECT_EQ(c.width, clip->getWidth());
        EXPECT_EQ(c.height, clip->getHeight());
        TheoraVideoFrame* frame = WaitForFrame(*clip);
        ASSERT_TRUE(frame);
        ASSERT_EQ(c.width, frame->getWidth());
        ASSERT_EQ(c.height, frame->getHeight());
        const int right = c.width - 1;
        const int bottom = c.height - 1;
        const std::pair<int, int> corners[4] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
        const std::pair<int, int> centres[4] = {{halfWidth / 2, halfHeight / 2},
                                                {halfWidth + halfWidth / 2, halfHeight / 2},
                                                {halfWidth / 2, halfHeight + halfHeight / 2},
                                                {halfWidth + halfWidth / 2, halfHeight + halfHeight / 2}};
        for (int quadrant = 0; quadrant < 4; ++quadrant)
        {
            const auto [cx, cy] = centres[quadrant];
            EXPECT_TRUE(ColourNear(PixelAt(*frame, cx, cy), quadrants[quadrant])) << "centre of " << quadrant;
            const auto [x, y] = corners[quadrant];
            // Corners get a tolerance of their own, as lossy coding can let neighbouring padding
            // bleed into the picture's edge pixels.
            EXPECT_TRUE(ColourNear(PixelAt(*frame, x, y), quadrants[quadrant], 24))
                << "corner of " << quadrant;
        }
        manager->destroyVideoClip(clip);
    }
}

// TH_BGRA reads a double-width picture: colour on the left, alpha as the right half's luma.
TEST_F(Playback, AlphaComesFromTheRightHalf)
{
    OgvLayout layout;
    layout.pictureWidth = 64;
    layout.frames = 3;
    const std::vector<unsigned char> bytes = EncodeOgv(layout,
                                                       [](int frame, int x, int)
                                                       {
                                                           if (x < 32)
                                                               return FrameColour(frame);
                                                           // Counted from column 32, alpha is 0 in columns 0 to
                                                           // 7, 255 in 8 to 15 and 128 in 16 to 31. The bands
                                                           // end on multiples of 8, the side of a Theora block,
                                                           // so no block holds two of them.
                                                           const int grey = x < 40 ? 0 : x < 48 ? 255 : 128;
                                                           return Rgb{grey, grey, grey};
                                                       });

    TheoraVideoClip* clip = Open(bytes, TH_BGRA);
    ASSERT_TRUE(clip);
    EXPECT_EQ(32, clip->getWidth());
    EXPECT_EQ(32, clip->getHeight());
    EXPECT_EQ(TH_BGRA, clip->getOutputMode());
    TheoraVideoFrame* frame = WaitForFrame(*clip);
    ASSERT_TRUE(frame);
    ASSERT_EQ(32, frame->getWidth());
    for (int y : {0, 16, 31})
    {
        EXPECT_TRUE(ColourNear(PixelAt(*frame, 4, y), FrameColour(0)));
        // Alpha columns 3, 11 and 24 come from picture columns 35, 43 and 56, well inside the
        // three bands. The luma has to be stretched from video range: black is coded as 16 and
        // white as 235, and both raw values would miss the tolerance of 4.
        EXPECT_NEAR(0, AlphaAt(*frame, 3, y), 4);
        EXPECT_NEAR(255, AlphaAt(*frame, 11, y), 4);
        EXPECT_NEAR(128, AlphaAt(*frame, 24, y), 4);
    }

    TheoraVideoClip* opaque = Open(bytes, TH_BGRX);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(64, opaque->getWidth());
    frame = WaitForFrame(*opaque);
    ASSERT_TRUE(frame);
    EXPECT_EQ(255, AlphaAt(*frame, 50, 10));
}

TEST_F(Playback, FramesWaitForTheirTimeAndLateOnesAreDropped)
{
    TheoraVideoClip* clip = Open(EncodeSolidFrames({}));
    ASSERT_TRUE(clip);
    ASSERT_TRUE(WaitForFrame(*clip));
    clip->popFrame();
    // This shows that a frame is decoded and queued, so the null from getNextFrame below means not
    // yet due rather than not yet decoded.
    ASSERT_TRUE(clip->waitForFrame());
    EXPECT_FALSE(clip->getNextFrame()) << "frame 1 is due at 0.1 s";
    clip->update(0.05f);
    EXPECT_FALSE(clip->getNextFrame());

    // The clock is now at 0.35 s: frames 1 and 2 are past, frame 3 has been due since 0.3 s and
    // frame 4 is still to come.
    clip->update(0.3f);
    TheoraVideoFrame* frame = WaitForFrame(*clip, 3);
    ASSERT_TRUE(frame);
    EXPECT_EQ(3u, frame->getFrameNumber());
    EXPECT_TRUE(ColourNear(PixelAt(*frame, 8, 8), FrameColour(3)));
    EXPECT_FLOAT_EQ(0.35f, clip->getTimePosition());
}

TEST_F(Playback, PausedClocksStandStill)
{
    TheoraVideoClip* clip = Open(EncodeSolidFrames({}));
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->isPaused());
    clip->update(0.2f);
    clip->pause();
    EXPECT_TRUE(clip->isPaused());
    clip->update(5.0f);
    EXPECT_FLOAT_EQ(0.2f, clip->getTimePosition());
    EXPECT_FALSE(clip->isDone());
    clip->play();
    clip->update(0.1f);
    EXPECT_NEAR(0.3f, clip->getTimePosition(), 1e-6);

    // None of these steps may move the clock. A NaN would stick, as every later sum with it is NaN
    // too.
    for (float odd :
         {-1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        clip->update(odd);
    EXPECT_NEAR(0.3f, clip->getTimePosition(), 1e-6);
}

TEST_F(Playback, ClockStopsAtTheEndAndRestartBeginsAgain)
{
    TheoraVideoClip* clip = Open(EncodeSolidFrames({}));
    ASSERT_TRUE(clip);
    clip->update(0.95f);
    EXPECT_FALSE(clip->isDone());
    // 0.95 + 3.0 passes the end, so the clock is held at the duration, and frame 9 can still be
    // fetched.
    clip->update(3.0f);
    EXPECT_TRUE(clip->isDone());
    EXPECT_FLOAT_EQ(1.0f, clip->getTimePosition());
    TheoraVideoFrame* last = WaitForFrame(*clip, 9);
    ASSERT_TRUE(last);
    EXPECT_EQ(9u, last->getFrameNumber());
    clip->update(1.0f);
    EXPECT_TRUE(clip->isDone());

    clip->restart();
    EXPECT_FALSE(clip->isDone());
    EXPECT_EQ(0.0f, clip->getTimePosition());
    PlayThrough(*clip);
}

TEST_F(Playback, AutoRestartLoopsWithoutEverBeingDone)
{
    TheoraVideoClip* clip = Open(EncodeSolidFrames({}));
    ASSERT_TRUE(clip);
    clip->setAutoRestart(true);
    EXPECT_TRUE(clip->getAutoRestart());
    // 35 steps are three and a half rounds. The updates at steps 9, 19 and 29 reach the end and
    // wrap to 0, so the next step expects frame 0, and the clock finishes at 0.5 s.
    for (int step = 0; step < 35; ++step)
    {
        const int number = step % 10;
        TheoraVideoFrame* frame = WaitForFrame(*clip, number);
        ASSERT_TRUE(frame) << step;
        ASSERT_EQ(static_cast<unsigned long>(number), frame->getFrameNumber()) << step;
        EXPECT_TRUE(ColourNear(PixelAt(*frame, 10, 20), FrameColour(number))) << step;
        clip->popFrame();
        clip->update(0.1f);
        EXPECT_FALSE(clip->isDone()) << step;
    }
    EXPECT_NEAR(0.5f, clip->getTimePosition(), 1e-4);

    // Switched off, the clip plays its round to the end and is done.
    clip->setAutoRestart(false);
    clip->update(0.6f);
    EXPECT_TRUE(clip->isDone());
}

TEST_F(Playback, PrecachedFramesFillUpToTheirNumber)
{
    const std::vector<unsigned char> bytes = EncodeSolidFrames({});
    // 0 and negative numbers select the manager's default of 8. The video has ten frames, enough
    // to fill even that queue.
    for (const auto& [override, expected] : {std::pair{0, 8}, {3, 3}, {1, 1}, {-2, 8}})
    {
        TheoraVideoClip* clip = Open(bytes, TH_BGRX, override);
        ASSERT_TRUE(clip);
        EXPECT_EQ(expected, clip->getNumPrecachedFrames()) << override;
        ASSERT_TRUE(WaitForFrame(*clip));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Frames are decoded in the background, so the count is polled; the deadline turns a stuck
        // decoder into a failed test instead of a hang.
        while (clip->getNumReadyFrames() < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Leaves time to overshoot: without this pause, a queue growing past its limit could be
        // read just as it held the right count.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(expected, clip->getNumReadyFrames()) << override;
        manager->destroyVideoClip(clip);
    }
    EXPECT_EQ(8, manager->getDefaultNumPrecachedFrames());
}

// Several clips share the workers, and clips can be destroyed while they are being decoded.
TEST_F(Playback, ClipsShareTheWorkers)
{
    std::vector<TheoraVideoClip*> clips;
    for (int i = 0; i < 4; ++i)
    {
        OgvLayout layout;
        // Sizes run from 32 x 16 to 80 x 40. With only two frames precached for each clip, the
        // workers have to keep returning to all four.
        layout.pictureWidth = 32 + 16 * i;
        layout.pictureHeight = 16 + 8 * i;
        layout.keyframeInterval = 3;
        clips.push_back(Open(EncodeSolidFrames(layout), TH_BGRX, 2));
        ASSERT_TRUE(clips.back());
    }
    for (int number = 0; number < 10; ++number)
        for (TheoraVideoClip* clip : clips)
        {
            TheoraVideoFrame* frame = WaitForFrame(*clip, number);
            ASSERT_TRUE(frame);
            EXPECT_EQ(static_cast<unsigned long>(number), frame->getFrameNumber());
            EXPECT_TRUE(ColourNear(PixelAt(*frame, 5, 5), FrameColour(number)));
            clip->popFrame();
            clip->update(0.1f);
        }
    // Sends every clip back to frame 0, so that there is decoding to do when the first two are
    // destroyed just below. Destroying null must be harmless.
    for (TheoraVideoClip* clip : clips)
        clip->restart();
    manager->destroyVideoClip(clips[0]);
    manager->destroyVideoClip(clips[1]);
    manager->destroyVideoClip(nullptr);
    // The manager destroys the other two with itself.
}

} // namespace
