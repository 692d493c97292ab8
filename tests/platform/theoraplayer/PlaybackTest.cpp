#include "TheoraTestSupport.h"

using namespace KavoTest;

namespace
{

using Playback = TheoraPlayerTest;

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

    for (int number = 0; number < 10; ++number)
    {
        TheoraVideoFrame* frame = WaitForFrame(*clip, number);
        ASSERT_TRUE(frame) << number;
        EXPECT_EQ(static_cast<unsigned long>(number), frame->getFrameNumber());
        ASSERT_EQ(32, frame->getWidth());
        ASSERT_EQ(32, frame->getHeight());
        for (const auto& [x, y] : {std::pair{0, 0}, {31, 31}, {16, 5}})
        {
            EXPECT_TRUE(ColourNear(PixelAt(*frame, x, y), FrameColour(number))) << number << " at " << x << ", " << y;
            EXPECT_EQ(255, AlphaAt(*frame, x, y));
        }
        clip->popFrame();
        EXPECT_FALSE(clip->isDone());
        clip->update(0.1f);
    }
    EXPECT_TRUE(clip->isDone());
    manager->destroyVideoClip(clip);
}

} // namespace
