#include "TheoraTestSupport.h"

#include "tests/platform/audiere/OggTone.h"

#include <ogg/ogg.h>

#include <random>

using namespace KavoTest;

namespace
{

using BrokenFiles = TheoraPlayerTest;

std::vector<unsigned char> RandomBytes(std::size_t count)
{
    std::mt19937 random(42);
    std::vector<unsigned char> bytes(count);
    for (unsigned char& value : bytes)
        value = static_cast<unsigned char>(random());
    return bytes;
}

std::vector<unsigned char> Prefix(const std::vector<unsigned char>& bytes, std::size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<long>(std::min(count, bytes.size()))};
}

// The video with its coded frame declared as blocks x blocks macroblocks of 16 x 16 pixels. The
// first page holds the identification header alone: 0x80 "theora", three version bytes, then the
// frame's width and height in macroblocks, 16 bits each, big-endian.
std::vector<unsigned char> WithFrameBlocks(std::vector<unsigned char> video, unsigned blocks)
{
    const std::size_t segments = video.at(26);
    long bodyBytes = 0;
    for (std::size_t segment = 0; segment < segments; ++segment)
        bodyBytes += video.at(27 + segment);
    unsigned char* header = video.data() + 27 + segments;
    header[10] = header[12] = static_cast<unsigned char>(blocks >> 8);
    header[11] = header[13] = static_cast<unsigned char>(blocks & 0xFF);
    ogg_page page{video.data(), static_cast<long>(27 + segments), header, bodyBytes};
    ogg_page_checksum_set(&page);
    return video;
}

// Files that hold no playable Theora video give no clip and a message naming the file; nothing
// throws and no clip of size 0 × 0 comes out.
TEST_F(BrokenFiles, GiveNoClip)
{
    const std::vector<unsigned char> video = EncodeSolidFrames({});
    OgvLayout noFrames;
    noFrames.frames = 0;
    OgvLayout oneColumn;
    oneColumn.pictureWidth = 1;
    const std::string text = "this is not a video";
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        TheoraOutputMode mode;
    } cases[] = {
        {"empty", {}, TH_BGRX},
        {"text", {text.begin(), text.end()}, TH_BGRX},
        {"random bytes", RandomBytes(20000), TH_BGRX},
        {"capture pattern only", {'O', 'g', 'g', 'S', 0, 2, 0, 0}, TH_BGRX},
        {"first page only", Prefix(video, 58), TH_BGRX},
        {"cut inside the headers", Prefix(video, 200), TH_BGRX},
        {"headers without frames", EncodeSolidFrames(noFrames), TH_BGRX},
        {"Ogg Vorbis only", EncodeOggTone({}), TH_BGRX},
        {"too narrow for alpha", EncodeSolidFrames(oneColumn), TH_BGRA},
        {"unknown output mode", video, TH_UNDEFINED},
    };
    for (const auto& c : cases)
    {
        const std::size_t messagesBefore = Messages().size();
        TheoraVideoClip* clip = nullptr;
        EXPECT_NO_THROW(clip = manager->createVideoClip(MemorySource(c.bytes, c.name), c.mode, 0, false))
            << c.name;
        EXPECT_FALSE(clip) << c.name;
        ASSERT_EQ(messagesBefore + 1, Messages().size()) << c.name;
        EXPECT_NE(std::string::npos, Messages().back().find(c.name)) << Messages().back();
    }

    EXPECT_FALSE(
        manager->createVideoClip(new TheoraFileDataSource("/no/such/folder/video.ogv"), TH_BGRX, 0, false));
    EXPECT_NE(std::string::npos, Messages().back().find("/no/such/folder/video.ogv"));
    EXPECT_FALSE(manager->createVideoClip(new TheoraMemoryFileDataSource(nullptr, 100, "null.ogv"), TH_BGRX,
                                          0, false));
    EXPECT_FALSE(manager->createVideoClip(nullptr, TH_BGRX, 0, false));
}

// A header of a few bytes can declare a frame of a million pixels a side, which the decoder would
// allocate several times over: beyond 4096 x 4096 the video is refused before that.
TEST_F(BrokenFiles, AFrameBeyondTheBudgetIsRefusedBeforeTheDecoderIsMade)
{
    const std::vector<unsigned char> video = EncodeSolidFrames({});
    TheoraVideoClip* clip = manager->createVideoClip(MemorySource(WithFrameBlocks(video, 257), "huge.ogv"));
    EXPECT_FALSE(clip);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "TheoraVideoManager: cannot open video 'huge.ogv': the frame of 4112 x 4112 pixels "
                                 "is larger than the 16777216 pixels a video frame may have");

    clip = manager->createVideoClip(MemorySource(WithFrameBlocks(video, 256), "largest.ogv"));
    ASSERT_TRUE(clip) << Messages().back();
    EXPECT_EQ(clip->getWidth(), 32);
    manager->destroyVideoClip(clip);
}

// A file cut in the middle of its frames plays the frames it holds.
TEST_F(BrokenFiles, CutFilePlaysWhatItHolds)
{
    OgvLayout layout;
    layout.pictureWidth = 64;
    layout.pictureHeight = 64;
    layout.frames = 40;
    layout.keyframeInterval = 8;
    std::mt19937 random(3);
    const std::vector<unsigned char> video =
        EncodeOgv(layout,
                  [&](int frame, int, int y)
                  {
                      const int grey = static_cast<int>(random() & 0xFF);
                      return y < 16 ? FrameColour(frame) : Rgb{grey, grey, grey};
                  });
    TheoraVideoClip* clip = Open(Prefix(video, video.size() * 6 / 10));
    ASSERT_TRUE(clip);
    const int frames = clip->getNumFrames();
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 40);
    EXPECT_FLOAT_EQ(frames / 10.0f, clip->getDuration());
    for (int number = 0; number < frames; ++number)
    {
        TheoraVideoFrame* frame = WaitForFrame(*clip, number);
        ASSERT_TRUE(frame);
        EXPECT_EQ(static_cast<unsigned long>(number), frame->getFrameNumber());
        EXPECT_TRUE(ColourNear(PixelAt(*frame, 20, 4), FrameColour(number)));
        clip->popFrame();
        clip->update(0.1f);
    }
    EXPECT_TRUE(clip->isDone());
    clip->seek(100.0f);
    ASSERT_TRUE(clip->waitForFrame());
    EXPECT_EQ(static_cast<unsigned long>(frames - 1), WaitForFrame(*clip)->getFrameNumber());
}

// Damaged frame data plays (or is refused) without fault, and the clip still ends and loops.
TEST_F(BrokenFiles, DamagedFramesPlayWithoutFault)
{
    OgvLayout layout;
    layout.frames = 30;
    layout.keyframeInterval = 5;
    std::vector<unsigned char> bytes = EncodeSolidFrames(layout);
    std::mt19937 random(11);
    for (std::size_t i = bytes.size() / 3; i < bytes.size(); i += 7)
        bytes[i] = static_cast<unsigned char>(random());
    TheoraVideoClip* clip = Open(bytes);
    if (!clip)
        return; // refusing it is fine too
    clip->setAutoRestart(true);
    for (int step = 0; step < 80; ++step)
    {
        if (TheoraVideoFrame* frame = clip->getNextFrame())
        {
            EXPECT_EQ(clip->getWidth(), frame->getWidth());
            clip->popFrame();
        }
        clip->update(0.05f);
        if (step % 20 == 0)
        {
            clip->seekToFrame(step % 30);
            clip->waitForFrame();
        }
    }
    clip->setAutoRestart(false);
    clip->update(10.0f);
    EXPECT_TRUE(clip->isDone());
}

} // namespace
