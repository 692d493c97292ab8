#include "Kavo/render/AudioManager.h"
#include "Kavo/resources/Storage.h"
#include "platform/audiere/AudiereTesting.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/platform/audiere/OggTone.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace
{

using Kavo::AudioManager;
using audiere::testing::DeviceKind;

// A mono 441 Hz tone of 0.3 s (tests/data/audio).
const std::string TonePath = "Tone.ogg";

int FramesIn(double seconds) { return static_cast<int>(seconds * audiere::testing::LoopbackSampleRate); }

std::string ReadFixture(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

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

// Sounds of one path decoded whole share one decoded copy however many are asked for; when their
// handles go the path keeps one free stream, and its copy, for the next request.
TEST_F(AudioManagerTest, TheStreamsOfAPathShareOneDecodedCopyAndOnlyOneFreeStreamStays)
{
    const audiere::AudioDevicePtr device = manager.GetDevice();
    std::vector<AudioManager::SoundHandle> sounds;
    for (int i = 0; i < 40; ++i)
        sounds.push_back(manager.GetSound(TonePath, false));
    EXPECT_EQ(40u, manager.GetCachedStreamCount(TonePath));
    EXPECT_EQ(1, audiere::testing::DecodedSoundsHeld(device));
    const audiere::OutputStreamPtr first = sounds[0].GetStream();

    sounds.erase(sounds.begin() + 20, sounds.end());
    EXPECT_EQ(21u, manager.GetCachedStreamCount(TonePath));
    sounds.clear();
    EXPECT_EQ(1u, manager.GetCachedStreamCount(TonePath));
    EXPECT_EQ(1, audiere::testing::DecodedSoundsHeld(device));
    EXPECT_EQ(manager.GetSound(TonePath, false).GetStream(), first);
}

// Every file played once leaves its free stream for a later request, but the free streams of all
// files together stay within the count and the bytes: the ones let go longest ago go first.
TEST_F(AudioManagerTest, TheFreeStreamsOfAllFilesAreBoundedByCountAndBytes)
{
    const std::string shortTone = ReadFixture("data/audio/Tone.ogg");
    const std::vector<unsigned char> encoded = KavoTest::EncodeOggTone({2, 441.0, 1.0, 0.5});
    const std::string longTone(encoded.begin(), encoded.end());
    const std::size_t longToneBytes = 44100 * 2 * sizeof(short);
    const struct
    {
        const char* what;
        const std::string& file;
        bool streaming;
        std::size_t freeLeft;
    } cases[] = {
        {"short sounds decoded whole", shortTone, false, AudioManager::MaxFreeStreams},
        {"short sounds streamed", shortTone, true, AudioManager::MaxFreeStreams},
        {"long sounds decoded whole", longTone, false, AudioManager::MaxFreeBytes / longToneBytes},
    };
    const int files = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
        for (int i = 0; i < files; ++i)
            folder.WriteFile("Sound" + std::to_string(i) + ".ogg", c.file);
        Kavo::Storage local;
        local.Mount(folder.Path(), true);
        AudioManager bounded(&local);
        const audiere::AudioDevicePtr device = bounded.GetDevice();
        for (int i = 0; i < files; ++i)
            ASSERT_FALSE(bounded.GetSound("Sound" + std::to_string(i) + ".ogg", c.streaming).IsEmpty());

        EXPECT_EQ(c.freeLeft, bounded.GetFreeStreamCount());
        EXPECT_LE(bounded.GetFreeStreamBytes(), AudioManager::MaxFreeBytes);
        EXPECT_EQ(int(c.freeLeft), audiere::testing::StreamsOpen(device));
        EXPECT_EQ(c.streaming ? 0 : int(c.freeLeft), audiere::testing::DecodedSoundsHeld(device));
        EXPECT_LE(audiere::testing::DecodedSoundBytesHeld(device), AudioManager::MaxFreeBytes);
        EXPECT_EQ(0u, bounded.GetCachedStreamCount("Sound0.ogg")) << "the oldest went";
        EXPECT_EQ(1u, bounded.GetCachedStreamCount("Sound" + std::to_string(files - 1) + ".ogg"))
            << "the newest stays";

        // A free stream handed out again leaves the count; let go again, it is the newest.
        const std::string oldestKept = "Sound" + std::to_string(files - int(c.freeLeft)) + ".ogg";
        bounded.GetSound(oldestKept, c.streaming);
        ASSERT_FALSE(bounded.GetSound("Sound0.ogg", c.streaming).IsEmpty());
        EXPECT_EQ(1u, bounded.GetCachedStreamCount(oldestKept));
        EXPECT_EQ(c.freeLeft, bounded.GetFreeStreamCount());
    }
}

// A missing file is looked for at every request; a file that was found and refused is reported
// once, and its later requests neither read nor decode it again.
TEST_F(AudioManagerTest, ASoundThatCannotBeOpenedGivesAnEmptyHandleAndIsNotCached)
{
    const struct
    {
        std::string path;
        std::string error;
        std::size_t rowsForFourRequests;
    } cases[] = {
        {"Missing.ogg", "Sound file not found: Missing.ogg", 4},
        {"NotASound.ogg", "Can not open sound source: NotASound.ogg", 1},
        {"Empty.ogg", "Can not open sound source: Empty.ogg", 1},
        {"NoLength.ogg", "Can not open sound source: NoLength.ogg", 1},
        {"BrokenCodebook.ogg", "Can not open sound source: BrokenCodebook.ogg", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        KavoTest::LogCapture log;
        for (bool streaming : {false, true, false, true})
        {
            AudioManager::SoundHandle sound = manager.GetSound(c.path, streaming);
            EXPECT_TRUE(sound.IsEmpty());
            EXPECT_FALSE(sound.GetStream());
        }
        ASSERT_EQ(log.ErrorCount(), c.rowsForFourRequests);
        EXPECT_EQ(log.Rows().front().message, c.error);
    }
}

// The refused file is mended in its folder while the same package holds it: the manager does not
// read it again (it would play now). Once the file is loaded from another package, or the package is
// mounted anew, it is read and plays.
TEST_F(AudioManagerTest, ARefusedSoundIsRefusedUntilItsFileComesFromAnotherPackage)
{
    struct Case
    {
        const char* what;
        std::function<void(Kavo::Storage&, Kavo::Storage::PackagePtr&, const KavoTest::TempFolder&)> reload;
    };
    const Case cases[] = {
        {"mounted anew", [](Kavo::Storage& storage, Kavo::Storage::PackagePtr& package,
                            const KavoTest::TempFolder& folder) {
             storage.UnloadPackage(package);
             package = storage.Mount(folder.Path(), true);
         }},
        {"another package in front", [](Kavo::Storage& storage, Kavo::Storage::PackagePtr&,
                                        const KavoTest::TempFolder&) { storage.Mount("data/audio", true); }},
    };
    const std::string tone = ReadFixture("data/audio/Tone.ogg");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Kavo::Storage storage;
        const KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
        folder.WriteFile("Tone.ogg", ReadFixture("data/audio/BrokenCodebook.ogg"));
        Kavo::Storage::PackagePtr package = storage.Mount(folder.Path(), true);
        AudioManager local(&storage);
        KavoTest::LogCapture log;
        EXPECT_TRUE(local.GetSound(TonePath, false).IsEmpty());
        EXPECT_EQ(log.ErrorCount(), 1u);

        folder.WriteFile("Tone.ogg", tone);
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(local.GetSound(TonePath, i % 2 == 0).IsEmpty());
        EXPECT_EQ(log.ErrorCount(), 1u);

        c.reload(storage, package, folder);
        AudioManager::SoundHandle sound = local.GetSound(TonePath, false);
        ASSERT_FALSE(sound.IsEmpty());
        EXPECT_TRUE(sound.GetStream()->isPlaying());
        EXPECT_EQ(log.ErrorCount(), 1u);
    }
}

TEST_F(AudioManagerTest, ASoundTooLongToDecodeWholeIsOnlyStreamed)
{
    const std::string path = "ClaimsAnHour.ogg";
    {
        KavoTest::LogCapture log;
        EXPECT_TRUE(manager.GetSound(path, false).IsEmpty());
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
    streamed = AudioManager::SoundHandle();
    EXPECT_FALSE(manager.GetSound(path, false).IsEmpty()) << "the free streamed entry is reused";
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

    // The file goes away while its only stream is in use: no extra streamed one can be opened; one
    // more of the decoded copy still can.
    storage.UnloadPackage(fixtures);
    EXPECT_TRUE(manager.GetSound(TonePath, true).IsEmpty());
    EXPECT_FALSE(manager.GetSound(TonePath, false).IsEmpty());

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
