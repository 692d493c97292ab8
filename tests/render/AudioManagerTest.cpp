#include "Kavo/render/AudioManager.h"
#include "Kavo/resources/Storage.h"
#include "platform/audiere/AudiereTesting.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

using Kavo::AudioManager;
using audiere::testing::DeviceKind;

// A mono 441 Hz tone of 0.3 s (tests/data/audio).
const std::string TonePath = "Tone.ogg";

int FramesIn(double seconds) { return static_cast<int>(seconds * audiere::testing::LoopbackSampleRate); }

// The manager on a loopback device, with the audio fixtures mounted.
class AudioManagerTest : public ::testing::Test
{
protected:
    AudioManagerTest() { fixtures = storage.Mount("data/audio", true); }

    // Mean square of the left channel over the next stretch of the mix.
    double MixEnergy(double seconds)
    {
        const std::vector<float> mix = audiere::testing::Render(manager.GetDevice(), FramesIn(seconds));
        double sum = 0;
        for (std::size_t i = 0; i < mix.size(); i += 2)
            sum += mix[i] * mix[i];
        return mix.empty() ? 0.0 : sum / static_cast<double>(mix.size() / 2);
    }

    audiere::testing::ScopedDeviceKind kind{DeviceKind::Loopback};
    Kavo::Storage storage;
    Kavo::Storage::PackagePtr fixtures;
    AudioManager manager{&storage};
};

TEST_F(AudioManagerTest, ASoundStartsPlayingAndIsHeard)
{
    ASSERT_TRUE(manager.GetDevice());
    AudioManager::SoundHandle sound = manager.GetSound(TonePath, false);
    ASSERT_FALSE(sound.IsEmpty());
    EXPECT_TRUE(sound.GetStream()->isPlaying());
    EXPECT_GT(MixEnergy(0.1), 0.01);
}

TEST_F(AudioManagerTest, EachSoundInUseGetsItsOwnStreamAndAFreedOneIsReusedFirst)
{
    std::vector<AudioManager::SoundHandle> sounds;
    for (int i = 0; i < 3; ++i)
        sounds.push_back(manager.GetSound(TonePath, false));
    const audiere::OutputStreamPtr first = sounds[0].GetStream();
    EXPECT_NE(first, sounds[1].GetStream());
    EXPECT_NE(first, sounds[2].GetStream());
    EXPECT_NE(sounds[1].GetStream(), sounds[2].GetStream());

    sounds.clear();
    EXPECT_EQ(manager.GetSound(TonePath, false).GetStream(), first);
}

TEST_F(AudioManagerTest, AReusedStreamStartsAgainFromTheBeginning)
{
    audiere::OutputStreamPtr stream = manager.GetSound(TonePath, false).GetStream();
    MixEnergy(0.1);
    ASSERT_GT(stream->getPosition(), FramesIn(0.05));

    AudioManager::SoundHandle again = manager.GetSound(TonePath, false);
    ASSERT_EQ(again.GetStream(), stream);
    EXPECT_EQ(stream->getPosition(), 0);
    EXPECT_TRUE(stream->isPlaying());
}

TEST_F(AudioManagerTest, AFinishedSoundPlaysAgainWhenRequested)
{
    manager.GetSound(TonePath, false);
    MixEnergy(0.4);
    AudioManager::SoundHandle again = manager.GetSound(TonePath, false);
    EXPECT_GT(MixEnergy(0.1), 0.01);
}

TEST_F(AudioManagerTest, TheStreamingFlagDoesNotSplitTheCache)
{
    const audiere::OutputStreamPtr streamed = manager.GetSound(TonePath, true).GetStream();
    ASSERT_TRUE(streamed);
    EXPECT_EQ(manager.GetSound(TonePath, false).GetStream(), streamed);
}

TEST_F(AudioManagerTest, EveryCopyOfAHandleKeepsItsStreamInUse)
{
    AudioManager::SoundHandle original = manager.GetSound(TonePath, false);
    const audiere::OutputStreamPtr stream = original.GetStream();
    AudioManager::SoundHandle copy = original;
    AudioManager::SoundHandle assigned;
    assigned = copy;

    original = AudioManager::SoundHandle();
    copy = AudioManager::SoundHandle();
    EXPECT_NE(manager.GetSound(TonePath, false).GetStream(), stream);

    const AudioManager::SoundHandle& itself = assigned;
    assigned = itself;
    EXPECT_NE(manager.GetSound(TonePath, false).GetStream(), stream);

    assigned = AudioManager::SoundHandle();
    EXPECT_EQ(manager.GetSound(TonePath, false).GetStream(), stream);
}

// A handle points at the use count of its cache entry; entries added later must not move it.
TEST_F(AudioManagerTest, HandlesStayValidWhileTheCacheGrows)
{
    AudioManager::SoundHandle held = manager.GetSound(TonePath, false);
    std::vector<AudioManager::SoundHandle> more;
    for (int i = 0; i < 40; ++i)
        more.push_back(manager.GetSound(TonePath, i % 2 == 0));
    const audiere::OutputStreamPtr stream = held.GetStream();

    held = AudioManager::SoundHandle();
    EXPECT_EQ(manager.GetSound(TonePath, false).GetStream(), stream);
}

TEST_F(AudioManagerTest, ASoundThatCannotBeOpenedGivesAnEmptyHandleAndIsNotCached)
{
    const struct
    {
        std::string path;
        std::string error;
    } cases[] = {
        {"Missing.ogg", "Sound file not found: Missing.ogg"},
        {"NotASound.ogg", "Can not open sound source: NotASound.ogg"},
        {"Empty.ogg", "Can not open sound source: Empty.ogg"},
        {"NoLength.ogg", "Can not open sound source: NoLength.ogg"},
        {"BrokenCodebook.ogg", "Can not open sound source: BrokenCodebook.ogg"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        for (bool streaming : {false, true})
        {
            KavoTest::LogCapture log;
            AudioManager::SoundHandle sound = manager.GetSound(c.path, streaming);
            EXPECT_TRUE(sound.IsEmpty());
            EXPECT_FALSE(sound.GetStream());
            ASSERT_EQ(log.ErrorCount(), 1u);
            EXPECT_EQ(log.Rows().front().message, c.error);
        }
    }
}

TEST_F(AudioManagerTest, ASoundTooLongToDecodeWholeIsOnlyStreamed)
{
    const std::string path = "ClaimsAnHour.ogg";
    {
        KavoTest::LogCapture log;
        EXPECT_TRUE(manager.GetSound(path, false).IsEmpty());
        ASSERT_EQ(log.ErrorCount(), 1u);
        EXPECT_EQ(log.Rows().front().message, "Sound too long to play unstreamed: ClaimsAnHour.ogg decodes to more "
                                              "than 64 MiB of samples; it is not played");
    }
    KavoTest::LogCapture log;
    AudioManager::SoundHandle streamed = manager.GetSound(path, true);
    ASSERT_FALSE(streamed.IsEmpty());
    EXPECT_EQ(log.ErrorCount(), 0u);
    EXPECT_GT(MixEnergy(0.1), 0.01);
}

TEST_F(AudioManagerTest, ASoundMissingEarlierOpensOnceItsPackageIsMounted)
{
    storage.UnloadPackage(fixtures);
    EXPECT_TRUE(manager.GetSound(TonePath, false).IsEmpty());

    storage.Mount("data/audio", true);
    AudioManager::SoundHandle sound = manager.GetSound(TonePath, false);
    ASSERT_FALSE(sound.IsEmpty());
    EXPECT_TRUE(sound.GetStream()->isPlaying());
}

TEST_F(AudioManagerTest, AFailedExtraStreamLeavesTheCachedOnesAsTheyWere)
{
    AudioManager::SoundHandle held = manager.GetSound(TonePath, false);
    const audiere::OutputStreamPtr stream = held.GetStream();

    // The file goes away while its only stream is in use: no extra stream can be opened.
    storage.UnloadPackage(fixtures);
    EXPECT_TRUE(manager.GetSound(TonePath, false).IsEmpty());

    held = AudioManager::SoundHandle();
    EXPECT_EQ(manager.GetSound(TonePath, false).GetStream(), stream);
}

// A component that a script keeps may let its sound go after the manager is gone.
TEST(AudioManagerShutdown, AHandleThatOutlivesItsManagerIsSilentAndLetsGoSafely)
{
    audiere::testing::ScopedDeviceKind kind{DeviceKind::Loopback};
    Kavo::Storage storage;
    storage.Mount("data/audio", true);
    AudioManager::SoundHandle kept;
    {
        AudioManager manager(&storage);
        kept = manager.GetSound(TonePath, true);
        ASSERT_FALSE(kept.IsEmpty());
        AudioManager::SoundHandle copy = kept;
        EXPECT_TRUE(copy.GetStream()->isPlaying());
    }
    EXPECT_FALSE(kept.GetStream()->isPlaying());
    kept.GetStream()->play();
    EXPECT_FALSE(kept.GetStream()->isPlaying());
    AudioManager::SoundHandle copy = kept;
    kept = AudioManager::SoundHandle();
}

// As at the end of a game whose script objects keep their sounds: the manager goes while handles
// to its streams live on. Its device is closed all the same, so OpenAL finds no device left open at
// exit and no sound runs on into its shut-down. A process of its own, on OpenAL's null output.
TEST(AudioManagerShutdown, ClosesItsDeviceWhileSoundsAreStillHeldElsewhere)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto runUntilExit = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        audiere::testing::SetDeviceKind(DeviceKind::System);
        Kavo::Storage storage;
        storage.Mount("data/audio", true);
        // Never destroyed, as a sound kept by the script state.
        static std::vector<AudioManager::SoundHandle>* kept = new std::vector<AudioManager::SoundHandle>();
        {
            AudioManager manager(&storage, [](const std::wstring&, const std::wstring&) {});
            if (!manager.GetDevice())
                std::exit(3);
            kept->push_back(manager.GetSound(TonePath, false));
            kept->push_back(manager.GetSound(TonePath, true));
            if (kept->back().IsEmpty() || !kept->back().GetStream()->isPlaying())
                std::exit(4);
        }
        if (kept->front().GetStream()->isPlaying())
            std::exit(5);
        std::exit(0);
    };
    EXPECT_EXIT(runUntilExit(), ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("not closed")));
}

// A manager that a script made lives as long as the script state, which outlives the game: its
// device is closed when the process exits, before OpenAL cleans up.
TEST(AudioManagerShutdown, AManagerThatIsNeverDestroyedHasItsDeviceClosedAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto runUntilExit = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        audiere::testing::SetDeviceKind(DeviceKind::System);
        static Kavo::Storage* storage = new Kavo::Storage();
        storage->Mount("data/audio", true);
        static AudioManager* kept = new AudioManager(storage, [](const std::wstring&, const std::wstring&) {});
        if (!kept->GetDevice() || kept->GetSound(TonePath, true).IsEmpty())
            std::exit(3);
        static AudioManager::SoundHandle* playing = new AudioManager::SoundHandle(kept->GetSound(TonePath, false));
        std::exit(playing->GetStream()->isPlaying() ? 0 : 4);
    };
    EXPECT_EXIT(runUntilExit(), ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("not closed")));
}

} // namespace
