#include "AudioTestSupport.h"
#include "OggTone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace KavoTest;
using audiere::testing::DeviceKind;

namespace
{

audiere::SampleSourcePtr OpenSource(const std::vector<unsigned char>& bytes)
{
    audiere::FilePtr file = audiere::CreateMemoryFile(bytes.data(), static_cast<int>(bytes.size()));
    return file ? audiere::OpenSampleSource(file) : nullptr;
}

TEST(OpenSound, WithoutADeviceNothingOpens)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::None);
    audiere::AudioDevicePtr device = audiere::OpenDevice("");
    EXPECT_TRUE(device == nullptr);
    const std::vector<unsigned char> bytes = EncodeOggTone({});
    for (bool streaming : {false, true})
        EXPECT_FALSE(audiere::OpenSound(device, OpenSource(bytes), streaming));
}

TEST(OpenSound, WithoutASourceNothingOpens)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::Loopback);
    audiere::AudioDevicePtr device = audiere::OpenDevice("");
    ASSERT_TRUE(device);
    for (bool streaming : {false, true})
        EXPECT_FALSE(audiere::OpenSound(device, nullptr, streaming));
}

TEST(OpenSound, FilesThatAreNotOggVorbisGiveNoSource)
{
    const std::vector<unsigned char> ogg = EncodeOggTone({});
    const std::string text = "RIFF....WAVEfmt not really a sound";
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {text.begin(), text.end()}},
        {"first page only", {ogg.begin(), ogg.begin() + 58}},
        {"capture pattern only", {'O', 'g', 'g', 'S', 0, 2, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(OpenSource(c.bytes)) << c.name;

    EXPECT_FALSE(audiere::CreateMemoryFile(nullptr, 16));
    EXPECT_FALSE(audiere::CreateMemoryFile(ogg.data(), -1));
    EXPECT_FALSE(audiere::OpenSampleSource(nullptr));
}

TEST(OpenSound, DamagedAudioDataPlaysWithoutFault)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::Loopback);
    audiere::AudioDevicePtr device = audiere::OpenDevice("");
    std::vector<unsigned char> bytes = EncodeOggTone({2, 441.0, 0.5, 0.5});
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 400; ++i)
        bytes[i] ^= 0x5A;
    for (bool streaming : {false, true})
    {
        audiere::OutputStreamPtr stream = OpenSound(device, bytes, streaming);
        if (!stream)
            continue; // refusing it is fine too
        stream->play();
        Render(device, 0.6);
        EXPECT_FALSE(stream->isPlaying());
    }
}

TEST(OpenSound, MemoryFileKeepsItsOwnCopy)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::Loopback);
    audiere::AudioDevicePtr device = audiere::OpenDevice("");
    std::vector<unsigned char> bytes = EncodeOggTone({1, 441.0, 0.5, 0.5});
    audiere::FilePtr file = audiere::CreateMemoryFile(bytes.data(), static_cast<int>(bytes.size()));
    bytes.assign(bytes.size(), 0);
    bytes.clear();
    bytes.shrink_to_fit();
    audiere::OutputStreamPtr stream = audiere::OpenSound(device, audiere::OpenSampleSource(file), true);
    ASSERT_TRUE(stream);
    stream->play();
    EXPECT_GT(Render(device, 0.2).Energy(0, 2048, 4096), 0.01);
}

// Decoding ahead in small buffers must not change a single sample: across buffer boundaries,
// through the resampler and where a repeating sound wraps around.
TEST(OpenSound, StreamedAndDecodedSoundsMixTheSame)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::Loopback);
    const struct
    {
        int channels;
        float pitch;
        bool repeat;
        double seconds;
    } cases[] = {{1, 1.0f, false, 1.0}, {2, 1.0f, false, 1.0}, {1, 1.5f, true, 0.3}, {2, 0.75f, true, 0.2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, pitch " << c.pitch);
        const std::vector<unsigned char> bytes = EncodeOggTone({c.channels, 441.0, c.seconds, 0.5});
        Mix mixes[2];
        for (bool streaming : {false, true})
        {
            audiere::AudioDevicePtr device = audiere::OpenDevice("");
            audiere::OutputStreamPtr stream = OpenSound(device, bytes, streaming);
            ASSERT_TRUE(stream);
            stream->setPitchShift(c.pitch);
            stream->setRepeat(c.repeat);
            stream->play();
            mixes[streaming] = Render(device, 1.2);
        }
        ASSERT_EQ(mixes[0].samples.size(), mixes[1].samples.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < mixes[0].samples.size(); ++i)
            differing += mixes[0].samples[i] != mixes[1].samples[i];
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(mixes[1].Energy(0), 0.01);
    }
}

// The system device plays in real time; OpenAL Soft's null output stands in for a sound card.
// Nothing queries the stream while it plays, so only the device's own thread keeps it fed.
TEST(OpenSound, SystemDeviceFeedsStreamsOnItsOwn)
{
    setenv("ALSOFT_DRIVERS", "null", 1); // read when OpenAL Soft first starts in this process
    audiere::AudioDevicePtr device = audiere::OpenDevice("");
    if (!device)
        GTEST_SKIP() << "OpenAL Soft started before the null output was chosen";
    audiere::OutputStreamPtr stream = OpenSound(device, EncodeOggTone({1, 441.0, 2.0, 0.5}), true);
    ASSERT_TRUE(stream);
    const auto start = std::chrono::steady_clock::now();
    stream->play();
    // A loaded machine can hold the device's thread back for a while: wait for the position to
    // pass what the buffers hold, with a deadline far above any load, instead of a fixed sleep.
    const auto deadline = start + std::chrono::seconds(20);
    int position = 0;
    double elapsed = 0;
    while (position <= FramesIn(0.6) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        position = stream->getPosition();
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    EXPECT_TRUE(stream->isPlaying());
    // Far past the 0.37 s that the buffers hold, and never ahead of the clock.
    EXPECT_GT(position, FramesIn(0.6));
    EXPECT_LE(position, FramesIn(elapsed) + 4096);
}

// One decoded copy for any number of streams: each plays from its own place, and closing the device
// while streams and holders keep the copy lets its samples go; the streams then play nothing.
TEST(OpenSound, ADecodedSoundIsSharedByItsStreamsAndGoesWithTheDevice)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::Loopback);
    audiere::AudioDevicePtr device = audiere::OpenDevice("");
    ASSERT_TRUE(device);
    EXPECT_FALSE(audiere::OpenSound(audiere::DecodedSoundPtr()));
    audiere::DecodedSoundPtr sound = audiere::DecodeSound(device, OpenSource(EncodeOggTone({1, 441.0, 0.5, 0.5})));
    ASSERT_TRUE(sound);
    EXPECT_EQ(FramesIn(0.5), sound->getLength());
    std::vector<audiere::OutputStreamPtr> streams;
    for (int i = 0; i < 3; ++i)
        streams.push_back(audiere::OpenSound(sound));
    EXPECT_EQ(1, audiere::testing::DecodedSoundsHeld(device));
    streams[0]->play();
    Render(device, 0.2);
    streams[1]->play();
    Render(device, 0.1);
    EXPECT_NEAR(streams[0]->getPosition(), FramesIn(0.3), FramesIn(0.02));
    EXPECT_NEAR(streams[1]->getPosition(), FramesIn(0.1), FramesIn(0.02));
    EXPECT_EQ(0, streams[2]->getPosition());
    EXPECT_FALSE(streams[2]->isPlaying());

    audiere::CloseDevice(device);
    EXPECT_EQ(0, audiere::testing::DecodedSoundsHeld(device));
    streams[2]->play();
    EXPECT_FALSE(streams[2]->isPlaying());
    EXPECT_FALSE(audiere::OpenSound(sound));
    streams.clear();
    sound = nullptr;

    // Let go of in the other order: the holder after the streams' device, before the streams.
    device = audiere::OpenDevice("");
    sound = audiere::DecodeSound(device, OpenSource(EncodeOggTone({})));
    audiere::OutputStreamPtr stream = audiere::OpenSound(sound);
    ASSERT_TRUE(stream);
    stream->play();
    sound = nullptr;
    EXPECT_EQ(1, audiere::testing::DecodedSoundsHeld(device)) << "the playing stream keeps its sound";
    stream = nullptr;
    EXPECT_EQ(0, audiere::testing::DecodedSoundsHeld(device));
}

} // namespace
