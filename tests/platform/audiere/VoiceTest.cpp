// A stream holds one of the device's voices (an OpenAL source) only while it plays: a sound that
// stops or ends gives its voice back, so any number of sounds can be opened and played one after
// another on a device with few voices.
#include "AudioTestSupport.h"
#include "OggTone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace KavoTest;
using audiere::testing::DeviceKind;
using audiere::testing::VoicesInUse;

namespace
{

// Each case runs for a sound decoded at open (false) and one decoded while playing (true).
class VoiceTest : public ::testing::TestWithParam<bool>
{
protected:
    audiere::testing::ScopedDeviceKind kind{DeviceKind::Loopback};
    audiere::AudioDevicePtr device = audiere::OpenDevice();
};

TEST_P(VoiceTest, OnlyAPlayingSoundHoldsAVoice)
{
    audiere::OutputStreamPtr stream = OpenSound(device, EncodeOggTone({1, 441.0, 0.25, 0.5}), GetParam());
    ASSERT_TRUE(stream);
    EXPECT_EQ(VoicesInUse(device), 0) << "opened";
    stream->play();
    EXPECT_EQ(VoicesInUse(device), 1) << "playing";
    Render(device, 0.1);
    stream->stop();
    EXPECT_EQ(VoicesInUse(device), 0) << "stopped";
    stream->reset();
    EXPECT_EQ(VoicesInUse(device), 0) << "rewound while stopped";
    stream->play();
    EXPECT_EQ(VoicesInUse(device), 1) << "playing again";
    // The end is noticed at the device's next refill, with no query on the stream.
    Render(device, 0.4);
    EXPECT_EQ(VoicesInUse(device), 0) << "ended";
    EXPECT_FALSE(stream->isPlaying());

    stream->setRepeat(true);
    stream->play();
    Render(device, 0.6);
    EXPECT_EQ(VoicesInUse(device), 1) << "repeating";
    audiere::CloseDevice(device);
    EXPECT_EQ(VoicesInUse(device), 0) << "closed";
}

TEST_P(VoiceTest, AStreamLetGoWhilePlayingGivesItsVoiceBack)
{
    audiere::OutputStreamPtr stream = OpenSound(device, EncodeOggTone({2, 441.0, 0.5, 0.5}), GetParam());
    ASSERT_TRUE(stream);
    stream->play();
    Render(device, 0.05);
    stream = nullptr;
    EXPECT_EQ(VoicesInUse(device), 0);
    EXPECT_EQ(Render(device, 0.05).Energy(0), 0.0);
}

INSTANTIATE_TEST_SUITE_P(DecodedAndStreamed, VoiceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Streamed" : "Decoded";
                         });

// In a process of its own, whose OpenAL Soft reads tests/data/audio/SixteenVoices.conf: a failed
// check names itself on standard error and exits 1.
void Check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
}

void PlaySoundsOnSixteenVoices()
{
    setenv("ALSOFT_CONF", KAVO_TEST_DATA "/audio/SixteenVoices.conf", 1);
    audiere::testing::SetDeviceKind(DeviceKind::Loopback);
    audiere::AudioDevicePtr device = audiere::OpenDevice();
    Check(bool(device), "a loopback device opens");
    const std::vector<unsigned char> shortTone = EncodeOggTone({1, 441.0, 0.05, 0.5});
    // Two sets of sixteen, some decoded at open, some while playing.
    std::vector<audiere::OutputStreamPtr> streams;
    for (int i = 0; i < 32; ++i)
    {
        streams.push_back(OpenSound(device, shortTone, i % 3 == 0));
        Check(bool(streams.back()), "thirty-two sounds open, whatever the voices");
    }
    for (int i = 0; i < 16; ++i)
        streams[i]->play();
    Check(VoicesInUse(device) == 16, "sixteen sounds play at once");
    streams[16]->play();
    Check(!streams[16]->isPlaying(), "a seventeenth finds every voice in use");
    streams[3]->stop();
    streams[16]->play();
    Check(streams[16]->isPlaying(), "a stopped sound gave its voice to the seventeenth");
    audiere::testing::Render(device, FramesIn(0.06));

    // Thousands one after another, the sets taking turns: each set starts while the voices of the
    // set before, ended, have not been noticed by a refill yet.
    for (int round = 0; round < 200; ++round)
    {
        for (int i = 0; i < 16; ++i)
        {
            audiere::OutputStreamPtr& stream = streams[(round % 2) * 16 + i];
            stream->play();
            Check(stream->isPlaying(), "a sound plays after the ones before it ended");
        }
        audiere::testing::Render(device, FramesIn(0.06));
    }
    Check(Render(device, 0.01).Energy(0) == 0.0, "silence after the last sound");
    Check(VoicesInUse(device) == 0, "every voice given back");
    streams.clear();
    device = nullptr;
    std::exit(0);
}

TEST(SixteenVoices, EndedAndStoppedSoundsLeaveTheirVoicesToNewOnes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlaySoundsOnSixteenVoices(), ::testing::ExitedWithCode(0), "");
}

} // namespace
