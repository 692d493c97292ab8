/*
 * Plays short tones on a loopback device and judges the stream by the frames that come out and by
 * the state it reports. Rendering is what moves playback on, so the tests need no clock: 0.1 s
 * rendered at pitch 1 is 4410 frames of progress. The fixture holds one device per test, and every
 * test runs once with the sound decoded whole and once with it streamed, under the same
 * expectations.
 */
#include "AudioTestSupport.h"
#include "OggTone.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KavoTest;
using audiere::testing::DeviceKind;

namespace
{

// Mixer gain ramps settle well within this many frames after a start or a change.
constexpr std::size_t SettleFrames = 2048;
// Positions are read between mixing slices; allow a little slack.
constexpr int PositionSlack = 64;

// Each case runs for a sound decoded at open (false) and one decoded while playing (true).
class OutputStreamTest : public ::testing::TestWithParam<bool>
{
protected:
    // Googletest allows ASSERT only in functions that return void, so a failed open is recorded
    // here and the null stream is still returned.
    audiere::OutputStreamPtr Open(const Tone& tone)
    {
        audiere::OutputStreamPtr stream = OpenSound(device, EncodeOggTone(tone), GetParam());
        EXPECT_TRUE(stream);
        return stream;
    }

    // Plays a fresh stream of the tone after adjust has set it up.
    template <typename Adjust>
    Mix PlayFor(double seconds, const Tone& tone, Adjust adjust)
    {
        audiere::OutputStreamPtr stream = Open(tone);
        adjust(*stream);
        stream->play();
        Mix mix = Render(device, seconds);
        // Later calls in the same test render from the same device, so this stream must not sound
        // into their mixes.
        stream->stop();
        return mix;
    }

    // Must stay above device: members are built in this order, and OpenDevice has to find the
    // loopback kind already chosen.
    audiere::testing::ScopedDeviceKind kind{DeviceKind::Loopback};
    audiere::AudioDevicePtr device = audiere::OpenDevice();
};

// Compares each volume with a full-volume run, so the mixer's own gain cancels out. Volumes
// outside 0 to 1 must be clamped, in the value reported as well as in the sound.
TEST_P(OutputStreamTest, VolumeScalesTheAmplitude)
{
    const Tone tone{1, 441.0, 0.5, 0.5};
    const double full = PlayFor(0.2, tone, [](audiere::OutputStream&) {}).Energy(0, SettleFrames, 4096);
    ASSERT_GT(full, 0.01);
    struct Case
    {
        float volume;
        float expectedVolume;
    };
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0.1f, 0.1f}, Case{0.0f, 0.0f}, Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}})
    {
        SCOPED_TRACE(c.volume);
        // No valid volume is negative, so a value that was never read back cannot pass.
        float reported = -1;
        const Mix mix = PlayFor(0.2, tone, [&](audiere::OutputStream& stream) {
            stream.setVolume(c.volume);
            reported = stream.getVolume();
        });
        EXPECT_FLOAT_EQ(reported, c.expectedVolume);
        // Energy is a mean square and so grows with the square of the volume: 0.5 leaves a quarter
        // of the energy.
        EXPECT_NEAR(mix.Energy(0, SettleFrames, 4096) / full, c.expectedVolume * c.expectedVolume, 0.01);
    }
}

// The tone is the same on both channels, so mono and stereo sounds must meet the same
// expectations. Pans beyond -1 and 1 are clamped.
TEST_P(OutputStreamTest, PanMovesTheSoundBetweenChannels)
{
    struct Case
    {
        float pan;
        float expectedPan;
    };
    for (int channels : {1, 2})
        for (const Case& c : {Case{-1, -1}, Case{1, 1}, Case{0, 0}, Case{0.5f, 0.5f}, Case{-3, -1}, Case{7, 1}})
        {
            SCOPED_TRACE(testing::Message() << channels << " channels, pan " << c.pan);
            float reported = 0;
            const Mix mix = PlayFor(0.2, {channels, 441.0, 0.5, 0.5}, [&](audiere::OutputStream& stream) {
                stream.setPan(c.pan);
                reported = stream.getPan();
            });
            EXPECT_FLOAT_EQ(reported, c.expectedPan);
            const double left = mix.Energy(0, SettleFrames, 4096);
            const double right = mix.Energy(1, SettleFrames, 4096);
            // Rules out a silent mix, for which the share below would be zero divided by zero.
            ASSERT_GT(left + right, 0.01);
            // Energy is shared by the pan law: the right channel's share grows with the pan.
            const double rightShare = right / (left + right);
            if (std::fabs(c.expectedPan) == 1)
                EXPECT_NEAR(rightShare, c.expectedPan > 0 ? 1.0 : 0.0, 1e-3);
            else if (c.expectedPan == 0)
                EXPECT_NEAR(rightShare, 0.5, 1e-3);
            else
                EXPECT_GT(rightShare, 0.6);
        }
}

// Counts sign changes in place of measuring frequency. The tone lasts 0.6 s because a shift of 2
// uses up 0.4 s of it during the 0.2 s rendered; a shorter one could end inside the measured
// window.
TEST_P(OutputStreamTest, PitchShiftScalesTheFrequency)
{
    const Tone tone{1, 441.0, 0.6, 0.5};
    const auto crossingsAt = [&](float shift) {
        return PlayFor(0.2, tone, [&](audiere::OutputStream& stream) { stream.setPitchShift(shift); })
            .ZeroCrossings(0, SettleFrames, 4410);
    };
    const double normal = crossingsAt(1.0f);
    // A sine changes sign twice per period, so 441 Hz gives about 88 changes in the 4410 frames
    // measured.
    EXPECT_NEAR(normal, 2 * 441 * 0.1, 2);
    EXPECT_NEAR(crossingsAt(2.0f) / normal, 2.0, 0.03);
    EXPECT_NEAR(crossingsAt(0.5f) / normal, 0.5, 0.03);
}

TEST_P(OutputStreamTest, NaturalEndStopsAndRewinds)
{
    audiere::OutputStreamPtr stream = Open({1, 441.0, 0.25, 0.5});
    EXPECT_NEAR(stream->getLength(), FramesIn(0.25), 1);
    stream->play();
    const Mix mix = Render(device, 0.4);
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_EQ(stream->getPosition(), 0);
    EXPECT_GT(mix.Energy(0, FramesIn(0.1), 4096), 0.01);
    // Starts 10 ms after the sound's end and expects exact silence, not just a low level.
    EXPECT_EQ(mix.Energy(0, FramesIn(0.26), FramesIn(0.1)), 0.0);

    stream->play(); // from the start again
    EXPECT_TRUE(stream->isPlaying());
    EXPECT_GT(Render(device, 0.1).Energy(0, SettleFrames, 2048), 0.01);
    EXPECT_NEAR(stream->getPosition(), FramesIn(0.1), PositionSlack);
}

TEST_P(OutputStreamTest, RepeatPlaysOnPastTheEnd)
{
    audiere::OutputStreamPtr stream = Open({1, 441.0, 0.25, 0.5});
    stream->setRepeat(true);
    EXPECT_TRUE(stream->getRepeat());
    stream->play();
    const Mix mix = Render(device, 0.6);
    EXPECT_TRUE(stream->isPlaying());
    // In 0.6 s the sound of 0.25 s plays through twice, which takes 0.5 s, and is 0.1 s into its
    // third round.
    EXPECT_NEAR(stream->getPosition(), FramesIn(0.6 - 0.5), PositionSlack);
    // No gap where the sound wraps around.
    for (double second : {0.2, 0.25, 0.3, 0.5, 0.55})
        EXPECT_GT(mix.Energy(0, FramesIn(second) - 256, 512), 0.01) << second;

    // Turned off in mid-round, with 0.15 s left to play: the stream must finish that round and
    // then stop and rewind like any other.
    stream->setRepeat(false);
    Render(device, 0.5);
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_EQ(stream->getPosition(), 0);
}

TEST_P(OutputStreamTest, StopPausesAndPlayResumes)
{
    audiere::OutputStreamPtr stream = Open({1, 441.0, 0.5, 0.5});
    stream->play();
    Render(device, 0.1);
    stream->stop();
    const int stoppedAt = stream->getPosition();
    EXPECT_NEAR(stoppedAt, FramesIn(0.1), PositionSlack);
    EXPECT_FALSE(stream->isPlaying());

    const Mix paused = Render(device, 0.1);
    // The first frames are left out because the gain may still be ramping down after the stop.
    EXPECT_EQ(paused.Energy(0, SettleFrames, FramesIn(0.05)), 0.0);
    EXPECT_EQ(stream->getPosition(), stoppedAt);

    stream->play();
    EXPECT_TRUE(stream->isPlaying());
    Render(device, 0.1);
    EXPECT_NEAR(stream->getPosition(), stoppedAt + FramesIn(0.1), PositionSlack);
}

// Resets once while playing and once while stopped. The position goes to 0 both times, but only
// the first stream state may go on sounding.
TEST_P(OutputStreamTest, ResetRewindsAndKeepsThePlayingState)
{
    audiere::OutputStreamPtr stream = Open({1, 441.0, 0.5, 0.5});
    stream->play();
    Render(device, 0.2);
    stream->reset();
    EXPECT_TRUE(stream->isPlaying());
    EXPECT_EQ(stream->getPosition(), 0);
    Render(device, 0.1);
    EXPECT_NEAR(stream->getPosition(), FramesIn(0.1), PositionSlack);

    stream->stop();
    stream->reset();
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_EQ(stream->getPosition(), 0);
    // Measured from the very first frame, without the settling time that the pause test allows.
    EXPECT_EQ(Render(device, 0.05).Energy(0), 0.0);
    stream->play();
    Render(device, 0.1);
    EXPECT_NEAR(stream->getPosition(), FramesIn(0.1), PositionSlack);
}

TEST_P(OutputStreamTest, StreamOutlivesTheCallersDevicePointer)
{
    audiere::OutputStreamPtr stream = Open({2, 441.0, 0.5, 0.5});
    stream->play();
    Render(device, 0.1);
    // Drops the fixture's own pointer, so from here the device lives on only through the stream.
    device = nullptr;
    EXPECT_TRUE(stream->isPlaying());
    stream->setVolume(0.5f);
    stream = nullptr; // releases the device as well
}

// Something still holds the stream when the device closes: it falls silent, every call on it is
// harmless, and the closed device opens nothing more.
TEST_P(OutputStreamTest, ClosingTheDeviceSilencesAStreamThatIsStillHeld)
{
    audiere::OutputStreamPtr stream = Open({1, 441.0, 0.5, 0.5});
    // A repeating sound never ends by itself, so when it stops below, closing the device must be
    // the cause.
    stream->setRepeat(true);
    stream->play();
    ASSERT_GT(Render(device, 0.1).Energy(0), 0.01);

    audiere::CloseDevice(device);
    EXPECT_FALSE(stream->isPlaying());
    stream->play();
    stream->reset();
    stream->setVolume(0.5f);
    stream->setPan(-1.0f);
    stream->setPitchShift(2.0f);
    stream->setRepeat(false);
    stream->stop();
    EXPECT_FALSE(stream->isPlaying());
    // The volume set after the close is still remembered, though nothing can be heard.
    EXPECT_FLOAT_EQ(0.5f, stream->getVolume());
    EXPECT_EQ(0.0, Render(device, 0.1).Energy(0));
    EXPECT_FALSE(OpenSound(device, EncodeOggTone({1, 441.0, 0.5, 0.5}), GetParam()));
    // Closing twice and updating a closed device must both be harmless, and so must releasing the
    // stream afterwards.
    audiere::CloseDevice(device);
    device->update();
    stream = nullptr;
}

INSTANTIATE_TEST_SUITE_P(DecodedAndStreamed, OutputStreamTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Becomes the last part of each test's name, so a failure shows which
                             // of the two ways of decoding it came from.
                             return info.param ? "Streamed" : "Decoded";
                         });

} // namespace
