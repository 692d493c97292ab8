/*
 * Plays short generated Theora clips through the video component and checks what reaches the
 * screen, the log and the scripts. The fixture writes the clips to a temporary folder, mounts it,
 * and keeps a two-worker video manager, a game and an object at the screen's centre. A test adds
 * the component, waits until the workers have decoded enough frames, advances the game and reads
 * back the colour, which tells which frame is shown. Decoding runs on other threads, so a test
 * that counts frames has to wait before it updates.
 */
#include "tests/render/SpriteDrawingFixture.h"

#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/Video.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"
#include "platform/theoraplayer/TheoraPlayer.h"
#include "tests/platform/theoraplayer/OgvEncoder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RgbNear.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using Kavo::DataStorage;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::Components::Video;
using KavoTest::RgbNear;
using SpriteComponent = Kavo::Components::Sprite;

// Packs the channels as 0xRRGGBB, the form RgbNear compares: (1, 2, 3) becomes 0x010203. The
// channels must lie in 0..255, since nothing masks them and a larger one would spill into its
// neighbour.
std::uint32_t Packed(const KavoTest::Rgb& colour)
{
    return std::uint32_t(colour.r) << 16 | std::uint32_t(colour.g) << 8 | std::uint32_t(colour.b);
}

// Copies by iterators, so zero bytes inside the clip do not end the string early.
std::string Text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Reads from memory until it is armed; from then on a read waits until the source is released.
// Two armed clips keep both decoding workers of a manager busy.
class StallingSource : public TheoraDataSource
{
public:
    explicit StallingSource(std::vector<unsigned char> bytes) : bytes(std::move(bytes)) {}

    // Holds the lock for the whole read, except while waiting, when the condition variable gives
    // it up so that Release can get in. At the end of the data it returns 0.
    int read(void* output, int byteCount) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (armed && std::this_thread::get_id() != owner)
        {
            // Counted and announced before the wait starts, so WaitUntilStalled learns of a worker
            // that is about to sleep.
            ++stalled;
            changed.notify_all();
            changed.wait(lock, [this] { return !armed; });
        }
        // Limits the copy to what is left: with 100 bytes, position 90 and a request for 20, it
        // copies 10.
        const int count = std::max(0, std::min(byteCount, int(bytes.size() - position)));
        std::copy_n(bytes.begin() + position, count, static_cast<unsigned char*>(output));
        position += std::size_t(count);
        return count;
    }
    // Stops at the end of the data, which keeps the subtraction of position from the size in read
    // from wrapping around.
    void seek(unsigned long byteIndex) override { position = std::min<std::size_t>(byteIndex, bytes.size()); }
    std::string repr() override { return "stalling"; }
    unsigned long size() override { return bytes.size(); }
    unsigned long tell() override { return position; }

    // From now on reads on the decoding threads wait until Release; the arming thread still reads
    // (opening the clip). Armed before the clip opens, so no worker can decode it unseen.
    void Arm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        armed = true;
        // Exempts the arming thread; otherwise opening the clip on it would block the very thread
        // that has to call Release.
        owner = std::this_thread::get_id();
    }
    // Wakes the waiting reads and lets later ones pass at once. A second call changes nothing.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        armed = false;
        changed.notify_all();
    }
    // Returns at once if a read has already stalled, and false if none does within ten seconds.
    bool WaitUntilStalled()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return stalled > 0; });
    }

private:
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    std::thread::id owner;
    // Counts the reads that had to wait. Release does not lower it, so it tells that a stall
    // happened, not that one is going on.
    int stalled = 0;
};

// Ten frames of one solid colour each (KavoTest::FrameColour) at 8 frames a second, so one
// update of 0.125 s is one frame; a 32 x 32 clip centred on the 64 x 48 screen (scene (64, 48)).
class VideoComponentTest : public KavoTest::SpriteDrawingFixture
{
protected:
    void SetUp() override
    {
        SpriteDrawingFixture::SetUp();
        KavoTest::OgvLayout layout;
        layout.fps = 8;
        folder.WriteFile("Clip.ogv", Text(KavoTest::EncodeSolidFrames(layout)));
        // Theora codes frames in multiples of 16 pixels, so a 30 x 18 picture at offset (2, 6) has
        // to be cut out of a larger frame. The rest of the layout, with its 8 frames a second, is
        // kept.
        layout.pictureWidth = 30;
        layout.pictureHeight = 18;
        layout.pictureX = 2;
        layout.pictureY = 6;
        folder.WriteFile("Odd.ogv", Text(KavoTest::EncodeSolidFrames(layout)));
        videos = storage.Mount(folder.Path().string(), true);
    }
    void TearDown() override
    {
        // The object goes first, and the component and its clip with it, before the manager that
        // made the clip. The base fixture is torn down last, after what was drawn with it is gone.
        object.reset();
        game.reset();
        manager.reset();
        TheoraVideoManager::setLogFunction(nullptr);
        SpriteDrawingFixture::TearDown();
    }

    static DataStorage VideoRecord(const std::string& path = "Clip.ogv")
    {
        DataStorage data;
        data.Set("Path", path);
        return data;
    }
    // The object takes over the new component, so the returned pointer is valid only as long as
    // the component stays attached. The clip is opened, and an initial seek done, inside the
    // constructor.
    Video* Add(const DataStorage& data)
    {
        return static_cast<Video*>(object->AddComponent(new Video(*object, data), "Video"));
    }
    // The render component that the video created, or null when the clip could not be opened.
    SpriteComponent* Sprite() const { return static_cast<SpriteComponent*>(object->GetRender()); }

    // Lets the workers fill the clip's queue, so what an update shows does not depend on timing.
    static void WaitForDecoding(TheoraVideoClip& clip, int frames)
    {
        // Gives up after ten seconds without failing; the check that follows in the test then
        // shows the wrong frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (clip.getNumReadyFrames() < frames && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The colour at the screen's centre after drawing the video's sprite over black.
    std::uint32_t Shown(int x = 32, int y = 24)
    {
        // Drawing is more than looking here: the first draw is what puts the first frame into the
        // sprite.
        const auto pixels = DrawFrame(0xFF000000, [&] { Sprite()->Draw(); });
        return Rgb(pixels, x, y);
    }
    // One update of one frame's time, once the workers have decoded that many frames ahead.
    void Step(Video& video, int ahead = 1)
    {
        // With ahead 0 there is no wait, which is needed past the last frame, where no further
        // frame would come and the wait would run its full ten seconds.
        WaitForDecoding(*video.GetClip(), ahead);
        game->Update(0.125f);
    }

    static TheoraVideoManager* MakeManager()
    {
        TheoraVideoManager::setLogFunction(nullptr);
        return new TheoraVideoManager(2);
    }

    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    Kavo::Storage::PackagePtr videos;
    // Members are built in the order of declaration: the manager exists before an object can carry
    // a video, and the object's initializer already uses the game.
    std::unique_ptr<TheoraVideoManager> manager{MakeManager()};
    std::unique_ptr<KavoTest::TestGame> game = std::make_unique<KavoTest::TestGame>();
    ObjectPtr object = MakeVideoObject();
    KavoTest::LogCapture log;

private:
    ObjectPtr MakeVideoObject()
    {
        ObjectPtr made = Kavo::CreateEmptyObject();
        made->AttachTo(game->GetRootObject());
        made->AddComponent<Kavo::Components::Transform>("Transform")->SetPosition(Vector(64, 48));
        return made;
    }
};

TEST_F(VideoComponentTest, PlaysFrameByFrameIntoItsSpriteAndShowsTheFirstFrameAtTheFirstDraw)
{
    Video* video = Add(VideoRecord());
    ASSERT_TRUE(video->GetClip());
    ASSERT_TRUE(Sprite());
    EXPECT_TRUE(Sprite()->nativeSize);
    EXPECT_TRUE(object->IsIgnoredOnPush(Sprite()));
    EXPECT_EQ(Kavo::IntegerVector(32, 32), Sprite()->GetSprite()->GetTexture().GetHandler()->GetSize());
    // One frame at 8 a second: 1 / 8 = 0.125 s.
    EXPECT_FLOAT_EQ(0.125f, video->GetUpdatePeriod());

    // The first draw uses up one frame, so two are awaited to have the next one ready too.
    WaitForDecoding(*video->GetClip(), 2);
    std::vector<std::uint32_t> shown{Shown()};
    for (int frame = 1; frame < 10; ++frame)
    {
        Step(*video);
        shown.push_back(Shown());
    }
    // Theora is lossy, so the colours come back close but not equal; the tolerance of 10 allows
    // for that.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_TRUE(RgbNear(shown[frame], Packed(KavoTest::FrameColour(frame)), 10)) << "frame " << frame;
    EXPECT_TRUE(RgbNear(Shown(15, 24), 0x000000)) << "the 32-pixel picture ends at x 16";
}

TEST_F(VideoComponentTest, AnOddPictureSizeGivesATextureOfThatSizeWithoutPadding)
{
    Video* video = Add(VideoRecord("Odd.ogv"));
    ASSERT_TRUE(video->GetClip());
    EXPECT_EQ(Kavo::IntegerVector(30, 18), Sprite()->GetSprite()->GetTexture().GetHandler()->GetSize());
    WaitForDecoding(*video->GetClip(), 2);
    const auto pixels = DrawFrame(0xFF000000, [&] { Sprite()->Draw(); });
    // Centred on (32, 24), 30 x 18 pixels reach 15 and 9 to each side. The four corner pixels must
    // carry the colour, and the pixels just beyond the right and bottom sides must be black.
    const std::uint32_t colour = Packed(KavoTest::FrameColour(0));
    // The picture covers x 17..46 and y 15..32.
    for (auto [x, y] : {std::pair{17, 15}, std::pair{46, 32}, std::pair{17, 32}, std::pair{46, 15}})
        EXPECT_TRUE(RgbNear(Rgb(pixels, x, y), colour, 10)) << x << ", " << y;
    EXPECT_TRUE(RgbNear(Rgb(pixels, 47, 24), 0x000000));
    EXPECT_TRUE(RgbNear(Rgb(pixels, 32, 33), 0x000000));
}

TEST_F(VideoComponentTest, ANonCyclicVideoFinishesOnceAndRemovesItself)
{
    DataStorage data = VideoRecord();
    data.Set("RemoveOnFinish", true);
    Video* video = Add(data);
    int finished = 0;
    video->OnFinish = [&finished] { ++finished; };
    // HasComponent is asked before each step because the component may have removed itself, after
    // which the pointer must not be used. Ten updates of 0.125 s make up the clip's 1.25 s.
    for (int frame = 1; frame <= 10 && object->HasComponent("Video"); ++frame)
        Step(*video, frame < 10 ? 1 : 0);
    EXPECT_EQ(1, finished);
    EXPECT_FALSE(object->HasComponent("Video"));
    EXPECT_FALSE(Sprite()->GetSprite()) << "the sprite and its texture went with the video";
    // Further updates must not report the end again.
    for (int i = 0; i < 3; ++i)
        game->Update(0.125f);
    EXPECT_EQ(1, finished);
}

TEST_F(VideoComponentTest, ACyclicVideoStartsOverAndNeverFinishes)
{
    DataStorage data = VideoRecord();
    data.Set("IsCyclic", true);
    data.Set("RemoveOnFinish", true);
    Video* video = Add(data);
    int finished = 0;
    video->OnFinish = [&finished] { ++finished; };
    // Takes frame 0, so the twelve steps count from there: 12 modulo 10 frames is frame 2.
    // RemoveOnFinish has no effect on a clip that starts over.
    Shown();
    for (int i = 0; i < 12; ++i)
        Step(*video);
    EXPECT_EQ(0, finished);
    ASSERT_TRUE(object->HasComponent("Video"));
    EXPECT_TRUE(video->enabled.Get());
    EXPECT_TRUE(RgbNear(Shown(), Packed(KavoTest::FrameColour(2)), 10));
}

TEST_F(VideoComponentTest, AnInitialPositionSeeksInSecondsAndShowsThatFrameAtOnce)
{
    struct Case
    {
        const char* key;
        float value;
        int frame;
    };
    // Both keys are in seconds, despite the name of the second: 0.25 * 8 is frame 2 and 0.5 * 8 is
    // frame 4. 5 s lies beyond the 1.25 s of the clip and ends at its last frame, 9.
    for (const Case& c : {Case{"Time", 0.25f, 2}, Case{"Frame", 0.5f, 4}, Case{"Frame", 5.0f, 9}})
    {
        DataStorage data = VideoRecord();
        data.Set(c.key, c.value);
        Video* video = Add(data);
        // No wait is needed before this draw, since the seek itself waits for its frame.
        EXPECT_TRUE(RgbNear(Shown(), Packed(KavoTest::FrameColour(c.frame)), 10)) << c.key << " " << c.value;
        video->Remove();
    }
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(VideoComponentTest, AnInvisibleVideoTakesNoFramesAndShowsACurrentOneWhenVisibleAgain)
{
    Video* video = Add(VideoRecord());
    WaitForDecoding(*video->GetClip(), 2);
    Shown();
    object->GetTransform()->SetAlpha(0);
    // The clip's time runs on while the video is invisible, but no frame is taken from the queue.
    for (int i = 0; i < 3; ++i)
        Step(*video);
    EXPECT_GE(video->GetClip()->getNumReadyFrames(), 4) << "frames 1 to 4 wait in the queue";
    object->GetTransform()->SetAlpha(1);
    // Without an update the sprite still holds the frame from before it was hidden.
    EXPECT_TRUE(RgbNear(Shown(), Packed(KavoTest::FrameColour(0)), 10));
    // The fourth update since frame 0 brings the time to 0.5 s, so frame 4 is shown and frames 1
    // to 3 are passed over.
    Step(*video);
    EXPECT_TRUE(RgbNear(Shown(), Packed(KavoTest::FrameColour(4)), 10));
}

TEST_F(VideoComponentTest, ADisabledVideoPausesAndResumes)
{
    Video* video = Add(VideoRecord());
    Step(*video);
    video->enabled.Set(false);
    EXPECT_TRUE(video->GetClip()->isPaused());
    video->enabled.Set(true);
    EXPECT_FALSE(video->GetClip()->isPaused());
}

TEST_F(VideoComponentTest, SoftEdgesFadeThePictureTowardsItsBorders)
{
    DataStorage data = VideoRecord();
    data.Set("SoftEdgesX", 8);
    data.Set("SoftEdgesY", 8);
    Video* video = Add(data);
    // The picture covers x 16..47 and y 8..39. Row 24 is 16 pixels from the top, outside the
    // 8-pixel fade, so along it only the horizontal fade counts: column 16 is 0 pixels in and
    // column 20 is 4 of 8.
    WaitForDecoding(*video->GetClip(), 2);
    const auto pixels = DrawFrame(0xFF000000, [&] { Sprite()->Draw(); });
    const KavoTest::Rgb full = KavoTest::FrameColour(0);
    EXPECT_TRUE(RgbNear(Rgb(pixels, 32, 24), Packed(full), 10));
    EXPECT_TRUE(RgbNear(Rgb(pixels, 16, 24), 0x000000, 10)) << "the outermost column is transparent";
    const KavoTest::Rgb half{full.r / 2, full.g / 2, full.b / 2};
    EXPECT_TRUE(RgbNear(Rgb(pixels, 20, 24), Packed(half), 16)) << "four pixels in: half way";

    DataStorage saved;
    video->Save(saved);
    EXPECT_EQ(8, saved.GetInt("SoftEdgesX", 0));
    EXPECT_EQ(8, saved.GetInt("SoftEdgesY", 0));
}

TEST_F(VideoComponentTest, SaveWritesOnlyWhatDiffersFromTheDefaults)
{
    DataStorage saved;
    Add(VideoRecord())->Save(saved);
    EXPECT_EQ("Clip.ogv", saved.Get("Path", ""));
    for (const char* key : {"Cached", "IsCyclic", "SoftEdgesX", "HasAlpha", "AlphaBlendMode",
                            "PrecachedFramesCountOverride", "Time", "Frame"})
        EXPECT_FALSE(saved.Has(key)) << key;

    DataStorage data = VideoRecord();
    data.Set("Cached", false);
    data.Set("IsCyclic", true);
    data.Set("AlphaBlendMode", 1);
    data.Set("PrecachedFramesCountOverride", 3);
    // The first video has to go before another is added under the same name.
    object->RemoveComponent("Video");
    Video* uncached = Add(data);
    ASSERT_TRUE(uncached->GetClip()) << "streamed from the folder";
    DataStorage again;
    uncached->Save(again);
    // Each getter's default is the opposite of the expected value, so a key that was not saved
    // fails the check.
    EXPECT_FALSE(again.GetBool("Cached", true));
    EXPECT_TRUE(again.GetBool("IsCyclic", false));
    EXPECT_EQ(1, again.GetInt("AlphaBlendMode", 0));
    EXPECT_EQ(3, again.GetInt("PrecachedFramesCountOverride", 0));
}

TEST_F(VideoComponentTest, ASeekWhoseFrameDoesNotComeInTimeIsReportedAfterTheTimeOut)
{
    // Noise, so the file is far larger than what opening it reads.
    KavoTest::OgvLayout layout;
    layout.pictureWidth = 64;
    layout.pictureHeight = 64;
    layout.frames = 40;
    layout.pagePerFrame = true;
    const std::vector<unsigned char> bytes = KavoTest::EncodeOgv(layout, [](int frame, int x, int y) {
        // Repeatable noise: the sum stays below 90 million and fits an int, and the unsigned
        // product may wrap. The top three bytes become the channels.
        const unsigned hash = unsigned(frame * 7919 + x * 104729 + y * 1299709) * 2654435761u;
        return KavoTest::Rgb{int(hash >> 24), int(hash >> 16 & 255), int(hash >> 8 & 255)};
    });
    std::vector<StallingSource*> sources;
    std::vector<TheoraVideoClip*> busy;
    // However the test ends, the stalled workers are let go (else the fixture's teardown waits forever).
    std::shared_ptr<void> releaseAll(nullptr, [&](void*) {
        // A shared_ptr given a deleter calls it even for a null pointer, so this runs on any way
        // out of the test, a failed assertion included. It is declared after the sources and
        // therefore runs while the vector still exists.
        for (StallingSource* source : sources)
            source->Release();
    });
    for (int i = 0; i < manager->getNumWorkerThreads(); ++i)
    {
        sources.push_back(new StallingSource(bytes));
        // One armed clip for each worker thread. Arming comes before the clip is made, because a
        // worker may start decoding as soon as it exists.
        sources.back()->Arm();
        busy.push_back(manager->createVideoClip(sources.back(), TH_BGRX, 40, false));
        ASSERT_TRUE(busy.back());
    }
    // From here on both workers are held inside a read, and none is left to decode the video under
    // test.
    for (StallingSource* source : sources)
        ASSERT_TRUE(source->WaitUntilStalled());
    manager->setFrameWaitTimeout(0.125f);

    DataStorage data = VideoRecord();
    // An initial time makes the constructor seek, so the wait and its report happen inside Add.
    data.Set("Time", 0.5f);
    const auto start = std::chrono::steady_clock::now();
    Video* video = Add(data);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(log.Contains("Video frame not ready in time after a seek: Clip.ogv"));
    EXPECT_FALSE(video->ForcedSeek(0.25f));
    // The limit is far above the 0.125 s time-out, so a slow machine passes but an endless wait
    // does not.
    EXPECT_LT(waited, std::chrono::seconds(5));

    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        // Release comes first, as the worker is still inside this clip's read.
        sources[i]->Release();
        manager->destroyVideoClip(busy[i]);
    }
    // Emptied so that releaseAll does not touch deleted sources at the end of the test.
    sources.clear(); // the manager deleted them with their clips
    // The workers are free again; the longer time-out gives them time to decode the frame at 0.25
    // s, which is frame 2.
    manager->setFrameWaitTimeout(1.0f);
    EXPECT_TRUE(video->ForcedSeek(0.25f));
    EXPECT_TRUE(RgbNear(Shown(), Packed(KavoTest::FrameColour(2)), 10));
}

TEST_F(VideoComponentTest, AVideoThatCannotBeOpenedIsReportedAndLeavesAnInertComponent)
{
    KavoTest::OgvLayout layout;
    const std::vector<unsigned char> good = KavoTest::EncodeSolidFrames(layout);
    folder.WriteFile("Empty.ogv", "");
    folder.WriteFile("Truncated.ogv", Text(std::vector<unsigned char>(good.begin(), good.begin() + 120)));
    folder.WriteFile("Text.ogv", "this is not a video at all");
    struct Case
    {
        const char* path;
        const char* row;
    };
    // Each kind of failure has its own row. The sound file is not written here, so it has to come
    // from data that is already mounted; otherwise its row would be the one for a missing file.
    for (const Case& c : {Case{"Missing.ogv", "Video file not found: Missing.ogv"},
                          Case{"Empty.ogv", "Video file is empty or cannot be read: Empty.ogv"},
                          Case{"Truncated.ogv", "Not a playable Theora video: Truncated.ogv"},
                          Case{"Text.ogv", "Not a playable Theora video: Text.ogv"},
                          Case{"audio/Tone.ogg", "Not a playable Theora video: audio/Tone.ogg"}})
    {
        // A new capture for each case, so a row from an earlier one cannot satisfy the check.
        KavoTest::LogCapture rows;
        DataStorage data = VideoRecord(c.path);
        // Asks for a seek as well, which must do nothing when there is no clip.
        data.Set("Time", 0.5f);
        Video* video = nullptr;
        ASSERT_NO_THROW(video = Add(data)) << c.path;
        EXPECT_TRUE(rows.Contains(c.row)) << c.path;
        EXPECT_FALSE(video->GetClip()) << c.path;
        EXPECT_FALSE(object->GetRender()) << c.path << ": no sprite, no texture";
        EXPECT_FALSE(video->ForcedSeek(0.25f));
        // An update without a clip must neither fail nor switch the component off.
        game->Update(0.125f);
        EXPECT_TRUE(video->enabled.Get()) << c.path;
        video->Remove();
    }
}

TEST_F(VideoComponentTest, WithoutAVideoManagerTheComponentIsInert)
{
    // The manager is looked up when the component is made, so it has to be gone before Add.
    manager.reset();
    Video* video = Add(VideoRecord());
    EXPECT_FALSE(video->GetClip());
    EXPECT_TRUE(log.Contains("No video manager to play Clip.ogv"));
}

TEST_F(VideoComponentTest, ScriptsReachTheClipWhileTheComponentIsAttached)
{
    Video* video = Add(VideoRecord());
    lua_State* L = Kavo::ScriptManager::GetInstance()->GetLuaState();
    // Passed as the base type, yet the script can call GetClip and ForcedSeek, which belong to the
    // video. The object still owns the component.
    luabind::globals(L)["video"] = static_cast<Kavo::Components::IComponent*>(video);
    Kavo::ScriptManager::GetInstance()->RunString(
        "clip = video:GetClip()\n"
        "size = clip:getWidth() .. 'x' .. clip:getHeight() .. ' ' .. clip:getDuration()\n"
        "finished = 0\n"
        "video.OnFinish:Set(function() finished = finished + 1 end)\n"
        "seeked = video:ForcedSeek(0.5)");
    // Ten frames at 8 a second last 1.25 s.
    EXPECT_EQ("32x32 1.25", luabind::object_cast<std::string>(luabind::globals(L)["size"]));
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["seeked"]));
    EXPECT_FALSE(video->OnFinish.empty());
    // The Lua variable outlives the component, so a later call through it must end in a script
    // error and not reach the clip.
    video->Remove();
    std::vector<std::string> errors;
    Kavo::ScriptManager::GetInstance()->SetErrorSink(
        [&errors](const std::vector<std::string>& report) { errors.push_back(report.front()); });
    Kavo::ScriptManager::GetInstance()->RunString("clip:getWidth()");
    // The sink refers to the local vector and has to be taken off before that goes out of scope.
    Kavo::ScriptManager::GetInstance()->SetErrorSink(nullptr);
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("not attached"));
    // The Lua state is shared, so the globals are cleared for the tests that follow.
    Kavo::ScriptManager::GetInstance()->RunString("video = nil clip = nil size = nil finished = nil seeked = nil");
}

} // namespace
