/*
 * Tests a sound component: how volume, pan, pitch and repeat reach its stream, and when it starts,
 * pauses, waits for a voice, ends and is saved. Sounds play on a loopback device, so time passes
 * in two separate steps: rendering moves the mix forward, and a game update lets the component
 * notice what happened. Most tests share a fixture that installs an audio manager and options in
 * the global services. The last ones run in processes of their own on a device limited to sixteen
 * voices and report through their exit code.
 */
#include "tests/object/ObjectTestSupport.h"

#include "Kavo/application/Options.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/Audio.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "platform/audiere/AudiereTesting.h"
#include "tests/render/FakeRenderDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

using namespace KavoTest;
using Kavo::DataStorage;
using Kavo::ObjectPtr;
using Kavo::Components::Audio;
using audiere::testing::DeviceKind;

namespace
{

// A mono tone of 0.3 s (tests/data/audio).
const char* const TonePath = "Tone.ogg";

// Turns seconds into sample frames of the loopback device; a fraction of a frame is cut off.
int FramesIn(double seconds) { return static_cast<int>(seconds * audiere::testing::LoopbackSampleRate); }

// The smallest record that makes a sound. The other settings are left out, so a test sees their
// defaults unless it adds them.
DataStorage SoundRecord(const std::string& path = TonePath)
{
    DataStorage data;
    data.Set("Path", path);
    return data;
}

// Fills in the keys that an Options object is built from. The values are placeholders; these tests
// use the options for their audio volumes.
DataStorage OptionsRecord()
{
    DataStorage record;
    for (const char* key : {"Localization", "DefaultLocalization", "ResourceFolderPath"})
        record.Set(key, "x");
    for (const char* key : {"ScreenOriginalWidth", "ScreenOriginalHeight", "ScreenWidth", "ScreenHeight", "FPS"})
        record.Set(key, "60");
    for (const char* key : {"ScreenWidthScale", "ScreenHeightScale", "SpeedMultiplier"})
        record.Set(key, "1");
    record.Set("IsFullScreen", "false");
    record.Set("IsCustomCursorEnabled", "false");
    return record;
}

// Objects made from the models of the storage while it lives.
class ModelServices
{
public:
    // Points the global services at members of this object, so the storage passed in and this
    // object must both outlive what is loaded through them.
    explicit ModelServices(Kavo::Storage& storage)
    {
        Kavo::RegisterObjectTypes(factory);
        Kavo::SetObjectFactory(&factory);
        Kavo::GetDataServices().modelManager = &models;
        Kavo::GetDataServices().storage = &storage;
    }
    // The destructor body runs before the members are destroyed, so the globals are cleared while
    // the manager and the factory still exist.
    ~ModelServices()
    {
        Kavo::SetObjectFactory(nullptr);
        Kavo::GetDataServices().modelManager = nullptr;
        Kavo::GetDataServices().storage = nullptr;
    }
    // Not copyable: the globals hold the addresses of this object's members, and the destructor of
    // a copy would clear them too early.
    ModelServices(const ModelServices&) = delete;
    ModelServices& operator=(const ModelServices&) = delete;

private:
    Kavo::ModelManager models;
    Kavo::ObjectFactory factory;
};

// Audio components on a loopback device, with "Music" at 0.4 in the options.
class AudioTest : public ::testing::Test
{
protected:
    AudioTest()
    {
        storage.Mount("data/audio", true);
        options.SetAudioVolume("Music", 0.4f);
        Kavo::Components::GetAudioServices() = {&manager, &options};
    }
    ~AudioTest() override
    {
        object.reset();
        game.GetRootObject()->pipes.update.Set(true);
        // The global services point at the manager and the options, which are members, so they are
        // cleared before those members are destroyed.
        Kavo::Components::GetAudioServices() = {};
    }

    // Builds the component from a record and hands it to the owner under the name "Sound". The
    // returned pointer is borrowed and ends with the component.
    Audio* Add(const DataStorage& data, const ObjectPtr& owner)
    {
        return static_cast<Audio*>(owner->AddComponent(new Audio(*owner, data), "Sound"));
    }
    // Moves the device forward without a game update, so a sound may have ended here while its
    // component has not noticed yet.
    void Render(double seconds) { audiere::testing::Render(manager.GetDevice(), FramesIn(seconds)); }
    // Left and right mean squares of the next stretch of the mix.
    std::pair<double, double> ChannelEnergy(double seconds)
    {
        const std::vector<float> mix = audiere::testing::Render(manager.GetDevice(), FramesIn(seconds));
        double left = 0, right = 0;
        // The mix is interleaved, left sample then right, so the loop goes in pairs and stops
        // before an incomplete one. The squares are summed and not divided by their number, so the
        // result grows with the length of the stretch.
        for (std::size_t i = 0; i + 1 < mix.size(); i += 2)
        {
            left += mix[i] * mix[i];
            right += mix[i + 1] * mix[i + 1];
        }
        return {left, right};
    }
    LogCapture log;
    // Has to come before the manager: members are built in this order, and the manager must find
    // the loopback kind already chosen when it opens its device.
    audiere::testing::ScopedDeviceKind kind{DeviceKind::Loopback};
    Kavo::Storage storage;
    Kavo::AudioManager manager{&storage};
    Kavo::Options options{OptionsRecord()};
    TestGame game;
    ObjectPtr object = MakeObject("Owner", game.GetRootObject());
};

} // namespace

TEST_F(AudioTest, TheStreamGetsTheVolumeTimesTheFactorOfItsGroup)
{
    struct Case
    {
        const char* group;
        float volume;
        float expected;
    };
    // Music is at 0.4 in the options, so 0.5 * 0.4 = 0.2. "Default" and a group the options don't
    // know both leave the volume as it is, a factor of 1.
    for (const Case& c : {Case{"Music", 0.5f, 0.2f}, Case{"Default", 0.5f, 0.5f}, Case{"Undefined", 0.75f, 0.75f}})
    {
        DataStorage data = SoundRecord();
        data.Set("VolumeFactorName", c.group);
        data.Set("Volume", c.volume);
        Audio* audio = Add(data, object);
        ASSERT_TRUE(audio->GetStream()) << c.group;
        EXPECT_FLOAT_EQ(c.expected, audio->GetStream()->getVolume()) << c.group;
        // The component reports its own volume, not the product that the stream got.
        EXPECT_FLOAT_EQ(c.volume, audio->GetVolume()) << c.group;
        // Frees the name "Sound" and the stream before the next case adds its own.
        audio->Remove();
    }
}

TEST_F(AudioTest, AChangedFactorReachesTheSoundAtTheNextUpdate)
{
    DataStorage data = SoundRecord();
    data.Set("VolumeFactorName", "Music");
    data.Set("Volume", 0.5f);
    Audio* audio = Add(data, object);
    options.SetAudioVolume("Music", 1.0f);
    // The options don't push the change: the stream still has 0.5 * 0.4 = 0.2, and the update
    // below brings it to 0.5 * 1.0.
    EXPECT_FLOAT_EQ(0.2f, audio->GetStream()->getVolume());
    game.Update(0.0625f);
    EXPECT_FLOAT_EQ(0.5f, audio->GetStream()->getVolume());
    audio->SetVolumeFactorName("Default");
    audio->SetVolume(0.25f);
    // The component's own setters reach the stream at once, with no update in between.
    EXPECT_FLOAT_EQ(0.25f, audio->GetStream()->getVolume());
}

TEST_F(AudioTest, PanFollowsThePositionAcrossTheDesignWidthAndStaysWithinRange)
{
    Kavo::RenderSystem renderSystem(Kavo::IntegerVector(1024, 768), std::make_unique<FakeRenderDevice>());
    // The design width of 1024 comes from this local render system. The global pointer must be
    // cleared again before the function returns, as the last line does.
    Kavo::GetTextureServices().renderSystem = &renderSystem;
    auto* transform = object->AddComponent<Kavo::Components::Transform>("Transform");
    DataStorage data = SoundRecord();
    data.Set("GetPanFromObjectPosition", true);
    Audio* audio = Add(data, object);
    struct Case
    {
        float x;
        float pan;
        float streamPan;
    };
    // The pan is the distance from the middle over half the width: (768 - 512) / 512 = 0.5. At
    // 2048 this gives 3, which the component keeps as it is while the stream gets it limited to 1.
    for (const Case& c : {Case{512, 0, 0}, Case{0, -1, -1}, Case{1024, 1, 1}, Case{768, 0.5f, 0.5f},
                          Case{2048, 3, 1}, Case{-1024, -3, -1}})
    {
        transform->SetPosition(Kavo::Vector(c.x, 0));
        game.Update(0.0625f);
        EXPECT_FLOAT_EQ(c.pan, audio->GetHorizontalPan()) << c.x;
        EXPECT_FLOAT_EQ(c.streamPan, audio->GetStream()->getPan()) << c.x;
    }
    Kavo::GetTextureServices().renderSystem = nullptr;
}

TEST_F(AudioTest, WithoutADesignWidthThePanFromPositionIsTheCentre)
{
    object->AddComponent<Kavo::Components::Transform>("Transform")->SetPosition(Kavo::Vector(300, 0));
    DataStorage data = SoundRecord();
    data.Set("GetPanFromObjectPosition", true);
    // A pan other than 0 is set in the data, so the check shows that the position replaces it even
    // when no width is known and the result is the centre.
    data.Set("HorizontalPan", -0.5f);
    Audio* audio = Add(data, object);
    game.Update(0.0625f);
    EXPECT_EQ(0.0f, audio->GetHorizontalPan());
    EXPECT_EQ(0.0f, audio->GetStream()->getPan());
    // NaN passes through ordinary comparisons with a range, so it needs its own handling; the
    // stream has to stay at the centre.
    audio->SetHorizontalPan(std::nanf(""));
    EXPECT_EQ(0.0f, audio->GetStream()->getPan());
}

TEST_F(AudioTest, PitchRepeatAndPanReachTheStreamFromDataAndSetters)
{
    DataStorage data = SoundRecord();
    data.Set("Pitch", 1.5f);
    data.Set("Cyclic", true);
    data.Set("HorizontalPan", -0.25f);
    Audio* audio = Add(data, object);
    EXPECT_FLOAT_EQ(1.5f, audio->GetStream()->getPitchShift());
    EXPECT_TRUE(audio->GetStream()->getRepeat());
    EXPECT_FLOAT_EQ(-0.25f, audio->GetStream()->getPan());
    // The setters act on the playing stream directly, so no update is needed before the checks.
    audio->SetPitchShift(0.5f);
    audio->SetCyclic(false);
    EXPECT_FLOAT_EQ(0.5f, audio->GetStream()->getPitchShift());
    EXPECT_FALSE(audio->GetStream()->getRepeat());
}

TEST_F(AudioTest, APannedSoundIsHeardOnOneSide)
{
    DataStorage data = SoundRecord();
    data.Set("HorizontalPan", -1.0f);
    Add(data, object);
    // Fully to the left, the right channel may carry at most a hundredth of the left one's energy.
    // The lower bound of 1.0 on the left rules out a silent mix passing the comparison.
    const std::pair<double, double> energy = ChannelEnergy(0.1);
    EXPECT_GT(energy.first, 1.0);
    EXPECT_LT(energy.second, energy.first * 0.01);
}

TEST_F(AudioTest, ACyclicSoundRepeatsAndNeverFinishes)
{
    DataStorage data = SoundRecord();
    data.Set("Cyclic", true);
    // Set so that a finish reported by mistake would also show as a missing component.
    data.Set("RemoveOnFinish", true);
    Audio* audio = Add(data, object);
    int finished = 0;
    audio->OnFinish = [&finished] { ++finished; };
    // Eight steps of 0.125 s make one second, more than three lengths of the 0.3 s tone.
    for (int i = 0; i < 8; ++i)
    {
        Render(0.125);
        game.Update(0.125f);
    }
    EXPECT_TRUE(object->HasComponent("Sound"));
    EXPECT_TRUE(audio->IsPlaying());
    EXPECT_EQ(0, finished);
    EXPECT_GT(ChannelEnergy(0.05).first, 1.0);
}

TEST_F(AudioTest, AnEndedSoundIsSwitchedOffRemovedAndThenReportsItsFinishOnce)
{
    DataStorage data = SoundRecord();
    data.Set("RemoveOnFinish", true);
    Audio* audio = Add(data, object);
    // One entry for each call, telling whether the component was still there. A single false
    // therefore proves two things at once: one report, made after the removal.
    std::vector<bool> componentThereAtFinish;
    audio->OnFinish = [&] { componentThereAtFinish.push_back(object->HasComponent("Sound")); };
    game.Update(0.125f);
    EXPECT_TRUE(componentThereAtFinish.empty());
    Render(0.4);
    // The first of these updates notices the end; the others are there to catch a second report.
    for (int i = 0; i < 3; ++i)
        game.Update(0.125f);
    EXPECT_EQ(std::vector<bool>{false}, componentThereAtFinish);
}

// As a component that a script still holds after its sound ended: it keeps neither a voice nor its
// cache entry, which the next sound of the path gets.
TEST_F(AudioTest, AnEndedSoundLetsItsStreamGoToTheNextSoundOfItsPath)
{
    Audio* ended = Add(SoundRecord(), object);
    // Holds a reference of its own, so the stream stays alive for the comparison below after the
    // component let go of it.
    const audiere::OutputStreamPtr stream = ended->GetStream();
    ASSERT_TRUE(stream);
    Render(0.4);
    // The device takes the voice back when the tone ends. The component keeps its stream until its
    // next update, which is why the two are checked on either side of it.
    EXPECT_EQ(audiere::testing::VoicesInUse(manager.GetDevice()), 0);
    game.Update(0.125f);
    EXPECT_FALSE(ended->GetStream());

    // Played from another object, so the stream can come back only by way of the manager's cache.
    Audio* next = Add(SoundRecord(), MakeObject("Next", game.GetRootObject()));
    EXPECT_EQ(next->GetStream(), stream);
    EXPECT_TRUE(next->IsPlaying());
}

TEST_F(AudioTest, AnEndedComponentSwitchedOnAgainPlaysFromTheStart)
{
    Audio* audio = Add(SoundRecord(), object);
    Render(0.4);
    game.Update(0.125f);
    ASSERT_FALSE(audio->enabled.Get());
    // The component gave up its stream when it ended, so switching it on has to get one again.
    // Nothing is rendered afterwards, so the position must still be near 0.
    audio->enabled.Set(true);
    EXPECT_TRUE(audio->IsPlaying());
    EXPECT_LT(audio->GetStream()->getPosition(), FramesIn(0.01));
}

TEST_F(AudioTest, ASoundWaitsForTheUpdatePipesAboveAndResumesWhereItStopped)
{
    // Closed before the sound is added, so the component has no stream at all yet and the
    // rendering below can't move it.
    object->pipes.update.Set(false);
    ObjectPtr child = MakeObject("Child", object);
    Audio* audio = Add(SoundRecord(), child);
    EXPECT_FALSE(audio->GetStream());
    Render(0.1);

    // Opening the pipe starts the sound right away, without a game update, and from the beginning.
    object->pipes.update.Set(true);
    ASSERT_TRUE(audio->IsPlaying());
    EXPECT_LT(audio->GetStream()->getPosition(), FramesIn(0.01));
    Render(0.1);
    const int position = audio->GetStream()->getPosition();

    // Closes the pipe two levels above the sound. It must stop at once and free its voice, but
    // keep the stream and with it the position.
    game.GetRootObject()->pipes.update.Set(false);
    EXPECT_FALSE(audio->IsPlaying());
    EXPECT_EQ(audiere::testing::VoicesInUse(manager.GetDevice()), 0) << "a stopped sound holds no voice";
    Render(0.1);
    game.GetRootObject()->pipes.update.Set(true);
    EXPECT_TRUE(audio->IsPlaying());
    EXPECT_EQ(position, audio->GetStream()->getPosition());

    // The component's own switch has to behave like the pipes: stop, and continue from the same
    // position.
    audio->enabled.Set(false);
    EXPECT_FALSE(audio->IsPlaying());
    audio->enabled.Set(true);
    EXPECT_EQ(position, audio->GetStream()->getPosition());
}

// A child made while its parent loads is out of the game's trees and silent; attached under the
// paused parent it stays silent, on a reload as on the first load.
TEST_F(AudioTest, LoadingAPausedObjectSilencesTheSoundsOfTheChildrenItMakes)
{
    // The scene's own update pipe is off in its model, and its child holds a cyclic sound, which
    // could not fall silent by ending.
    const TempFolder folder = TempFolder::Unique();
    folder.WriteFile("Scene.xml", "<Model TYPE=\"Kavo::Object\" UpdatePipeEnabled=\"false\">"
                                  "<Array NAME=\"Children\"><Value>Scene/Sound</Value></Array></Model>");
    folder.WriteFile("Scene/Sound.xml", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                                        "<Data NAME=\"Sound\" Type=\"Kavo::Components::Audio\" "
                                        "Path=\"Tone.ogg\" Cyclic=\"true\"/></Data></Model>");
    storage.Mount(folder.Path(), true);
    const ModelServices services(storage);
    // Looks the sound up again on each use, because a reload makes a new child and an earlier
    // pointer would refer to the old one. Gives null when the child or its sound is missing.
    const auto soundOf = [](const ObjectPtr& scene) {
        const ObjectPtr child = scene->GetChild("Sound");
        return child ? dynamic_cast<Audio*>(child->GetComponent("Sound")) : nullptr;
    };

    ObjectPtr scene = Kavo::CreateObject("Scene");
    ASSERT_TRUE(scene);
    scene->AttachTo(game.GetRootObject());
    ASSERT_TRUE(soundOf(scene));
    EXPECT_FALSE(soundOf(scene)->IsPlaying());

    // The child is taken out first, so the reload has to make it again and goes through the same
    // loading path once more.
    scene->GetChild("Sound")->Detach();
    scene->PullData(true);
    ASSERT_TRUE(soundOf(scene));
    EXPECT_FALSE(soundOf(scene)->IsPlaying()) << "after a reload";
    // Shows that the silence came from the pipe and not from a sound that failed to load.
    scene->pipes.update.Set(true);
    EXPECT_TRUE(soundOf(scene)->IsPlaying());

    scene.reset();
}

// Out of the game's trees nothing tells a sound that it ended: it is silent there, gives its voice
// back and keeps its place, and plays on from there once its object is in a tree again.
TEST_F(AudioTest, ASoundOutOfTheGameTreesIsSilentAndResumesWhenAttachedAgain)
{
    struct Case
    {
        const char* how;
        // Takes the sound's object (a child of the parent) out of the tree; returns what to attach
        // to the scene again.
        std::function<ObjectPtr(ObjectPtr& parent, const ObjectPtr& owner)> takeOut;
    };
    // In the first two cases the returned object is the one that was detached. In the third the
    // parent dies, so the sound's own object is what can be attached again.
    const Case cases[] = {
        {"its object detached", [](ObjectPtr&, const ObjectPtr& owner) { owner->Detach(); return owner; }},
        {"its parent detached", [](ObjectPtr& parent, const ObjectPtr&) { parent->Detach(); return parent; }},
        {"its parent destroyed", [](ObjectPtr& parent, const ObjectPtr& owner) {
             parent->Detach();
             // The parent is passed by reference so that this drops the caller's pointer too; the
             // owner lives on through the caller's other pointer.
             parent.reset();
             return owner;
         }},
    };
    for (const Case& c : cases)
        for (const bool cyclic : {true, false})
        {
            const std::string what = std::string(c.how) + (cyclic ? ", cyclic" : ", once");
            ObjectPtr parent = MakeObject("Parent", game.GetRootObject());
            const ObjectPtr owner = MakeObject("Music", parent);
            DataStorage data = SoundRecord();
            data.Set("Cyclic", cyclic);
            Audio* audio = Add(data, owner);
            // A third of the 0.3 s tone, so there is a place to keep and something left to play.
            Render(0.1);
            const ObjectPtr outside = c.takeOut(parent, owner);
            EXPECT_FALSE(audio->IsPlaying()) << what;
            EXPECT_EQ(0, audiere::testing::VoicesInUse(manager.GetDevice())) << what;
            const int position = audio->GetStream()->getPosition();
            EXPECT_GT(position, 0) << what;
            // Longer than the whole tone: a sound that wrongly ran on out of the tree would have
            // ended or moved by now.
            Render(0.4);
            EXPECT_EQ(position, audio->GetStream()->getPosition()) << what << ": it keeps its place";

            outside->AttachTo(game.GetRootObject());
            EXPECT_TRUE(audio->IsPlaying()) << what;
            // Set again: a detach clears the finish callbacks.
            int finished = 0;
            audio->OnFinish = [&finished] { ++finished; };
            // With the 0.1 s played before, this reaches about 0.15 s, and the next 0.3 s takes a
            // sound that plays once past its end. A cyclic one starts over and reports nothing.
            Render(0.05);
            EXPECT_GT(audio->GetStream()->getPosition(), position) << what << ": it plays on";
            Render(0.3);
            game.Update(0.125f);
            EXPECT_EQ(cyclic ? 0 : 1, finished) << what;
            // Silences the sound of this case, so the next one starts with no voice in use.
            outside->Detach();
        }
}

TEST_F(AudioTest, WithoutADeviceOrASoundTheComponentFinishesAtItsFirstUpdate)
{
    struct Case
    {
        const char* what;
        bool device;
        const char* path;
    };
    for (const Case& c : {Case{"no device", false, TonePath}, Case{"missing file", true, "Missing.ogg"},
                          Case{"not a sound", true, "NotASound.ogg"}})
    {
        // Chosen before the local manager is built, because the manager opens its device under the
        // kind that is set at that time.
        audiere::testing::ScopedDeviceKind none(c.device ? DeviceKind::Loopback : DeviceKind::None);
        Kavo::AudioManager local(&storage, [](const std::wstring&, const std::wstring&) {});
        // The component reaches its manager through the global services, so the local one stands
        // in for the fixture's until the end of the case.
        Kavo::Components::GetAudioServices().audioManager = &local;
        DataStorage data = SoundRecord(c.path);
        data.Set("DetachObjectOnFinish", true);
        ObjectPtr owner = MakeObject("Owner", game.GetRootObject());
        Audio* audio = Add(data, owner);
        int finished = 0;
        audio->OnFinish = [&finished] { ++finished; };
        // The first update finds nothing to play and finishes; the second must not report again.
        game.Update(0.125f);
        game.Update(0.125f);
        EXPECT_EQ(1, finished) << c.what;
        EXPECT_FALSE(audio->enabled.Get()) << c.what;
        EXPECT_FALSE(owner->GetParent()) << c.what;
        // The finish detached the owner, so this lets it go with its component while the local
        // manager still exists. Only then do the services point back at the fixture's.
        owner.reset();
        Kavo::Components::GetAudioServices().audioManager = &manager;
    }
}

TEST_F(AudioTest, VerticalPanIsStoredAndReportedAsNotImplemented)
{
    Audio* audio = Add(SoundRecord(), object);
    audio->SetVerticalPan(0.3f);
    // The value is kept and can be read back although the stream does not get it; the log row
    // tells the user so.
    EXPECT_FLOAT_EQ(0.3f, audio->GetVerticalPan());
    EXPECT_TRUE(log.Contains("Vertical pan is not implemented"));
}

TEST_F(AudioTest, SaveWritesOnlyValuesOtherThanTheDefaultsAndReadsThemBack)
{
    DataStorage defaults;
    // The empty path equals the default like the rest of the settings, so no audio key at all may
    // appear in the record.
    Add(SoundRecord(""), object)->Save(defaults);
    EXPECT_FALSE(defaults.Has("Path") || defaults.Has("Streaming") || defaults.Has("Cyclic") ||
                 defaults.Has("GetPanFromObjectPosition") || defaults.Has("Volume") ||
                 defaults.Has("HorizontalPan") || defaults.Has("Pitch") || defaults.Has("VolumeFactorName"));

    // Each value here differs from its default, so each key has to be written for the second
    // component to read the same settings back.
    DataStorage data = SoundRecord();
    data.Set("Streaming", true);
    data.Set("Cyclic", true);
    data.Set("GetPanFromObjectPosition", true);
    data.Set("Volume", 0.5f);
    data.Set("HorizontalPan", 0.25f);
    data.Set("Pitch", 2.0f);
    data.Set("VolumeFactorName", "Music");
    DataStorage saved;
    Add(data, object)->Save(saved);
    ObjectPtr other = MakeObject("Other", game.GetRootObject());
    Audio* reread = Add(saved, other);
    EXPECT_EQ(TonePath, reread->GetFilePath());
    EXPECT_TRUE(reread->IsStreaming());
    EXPECT_TRUE(reread->IsCyclic());
    EXPECT_TRUE(reread->GetPanGettingFromObjectPosition());
    EXPECT_FLOAT_EQ(0.5f, reread->GetVolume());
    EXPECT_FLOAT_EQ(0.25f, reread->GetHorizontalPan());
    EXPECT_FLOAT_EQ(2.0f, reread->GetPitchShift());
    EXPECT_EQ("Music", reread->GetVolumeFactorName());
}

TEST_F(AudioTest, ScriptsReachTheComponentAndItsFinishCallback)
{
    DataStorage data = SoundRecord();
    Audio* audio = Add(data, object);
    ScriptReports reports;
    // Handed over as a pointer to the base class; the script must still reach the methods of the
    // audio component.
    luabind::globals(ObjectLua())["sound"] = static_cast<Kavo::Components::IComponent*>(audio);
    RunObjectLua("finished = 0\n"
                 "sound:SetVolume(0.5)\n"
                 "sound:SetVolumeFactorName('Music')\n"
                 "sound:SetCyclic(true)\n"
                 "sound.OnFinish:Set(function() finished = finished + 1 end)\n"
                 "path = sound:GetFilePath() .. ' ' .. sound:GetVolumeFactorName()");
    EXPECT_EQ("", reports.Take());
    // The script set the volume to 0.5 and the group to Music, and 0.5 * 0.4 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, audio->GetStream()->getVolume());
    EXPECT_TRUE(audio->IsCyclic());
    EXPECT_EQ("Tone.ogg Music", Eval<std::string>("path"));
    // The script made the sound cyclic, and a cyclic sound would never call the finish function.
    audio->SetCyclic(false);
    Render(0.4);
    game.Update(0.125f);
    EXPECT_EQ(1, Eval<int>("finished"));
    audio->Remove();
    // The script still holds its reference after the component was removed. A call through it must
    // end in a script error and not in an access to the removed component.
    RunObjectLua("sound:SetVolume(1)");
    EXPECT_NE(std::string::npos, reports.Take().find("not attached"));
    RunObjectLua("sound = nil finished = nil path = nil");
}

namespace
{

// In a process of its own, whose OpenAL Soft reads tests/data/audio/SixteenVoices.conf: a failed
// check names itself on standard error and exits 1.
void Check(bool holds, const std::string& what)
{
    if (holds)
        return;
    std::fprintf(stderr, "failed: %s\n", what.c_str());
    // Ends the process at the first failure. The parent test expects exit code 0, so it fails, and
    // the line printed above says why.
    std::exit(1);
}

// A script plays a short sound every third frame at 60 frames a second, as the board does: an object
// of a sound model that detaches itself when its sound ends, attached to the scene and kept by the
// script, with the collector stopped. Returns the first failure, or an empty string.
std::string PlayScriptSoundsOnSixteenVoices(int sounds)
{
    // Has to be set before the manager below is built, so that it opens a loopback device.
    audiere::testing::SetDeviceKind(DeviceKind::Loopback);
    LogCapture log;
    const TempFolder folder = TempFolder::Unique();
    folder.WriteFile("Land.xml", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                                 "<Data NAME=\"Sound\" Type=\"Kavo::Components::Audio\" Path=\"Tone.ogg\" "
                                 "DetachObjectOnFinish=\"true\"/></Data></Model>");
    Kavo::Storage storage;
    storage.Mount("data/audio", true);
    storage.Mount(folder.Path(), true);
    Kavo::AudioManager manager(&storage);
    const ModelServices services(storage);
    Kavo::Components::GetAudioServices() = {&manager, nullptr};
    std::string failure;
    {
        // The game and the script reports live in this inner scope, so they are gone before the
        // audio services are cleared and the manager and storage are destroyed.
        TestGame game;
        ScriptReports reports;
        luabind::globals(ObjectLua())["root"] = game.GetRootObject();
        // The table keeps a reference to each sound object and the collector is stopped, so no
        // sound is freed by Lua. The voices can come back only because the sounds end. A sound
        // counts as started when it plays right after being attached.
        RunObjectLua("collectgarbage('stop')\n"
                     "kept, started = {}, 0\n"
                     "function PlayLand()\n"
                     "    local sound = CreateObject('Land')\n"
                     "    sound:AttachTo(root)\n"
                     "    kept[#kept + 1] = sound\n"
                     "    for audio in sound:GetAudioComponents() do\n"
                     "        if audio:IsPlaying() then started = started + 1 end\n"
                     "    end\n"
                     "end");
        const double collectedBefore = Eval<double>("collectgarbage('count')");
        // 2000 sounds give 6000 frames, or 100 seconds of rendered sound. The loop stops at the
        // first failure.
        for (int frame = 0; frame < sounds * 3 && failure.empty(); ++frame)
        {
            if (frame % 3 == 0)
                RunObjectLua("PlayLand()");
            audiere::testing::Render(manager.GetDevice(), FramesIn(1.0 / 60));
            game.Update(1.0f / 60);
            // A new sound comes every 3 frames, 0.05 s, and lasts 0.3 s, so about 6 overlap; 7
            // leaves one for a sound whose end falls between two frames.
            if (audiere::testing::VoicesInUse(manager.GetDevice()) > 7)
                failure = "more voices in use than sounds can be playing at frame " + std::to_string(frame);
        }
        // A sound that found no voice would not have been playing when it was counted, so a
        // shortfall here means voices were lost.
        if (failure.empty() && Eval<int>("started") != sounds)
            failure = std::to_string(Eval<int>("started")) + " of " + std::to_string(sounds) + " sounds started";
        if (failure.empty() && log.ErrorCount() != 0)
            failure = "an error row: " + log.Rows().front().message;
        if (failure.empty() && !reports.lines.empty())
            failure = "a script error: " + reports.Take();
        // Memory that shrank would mean the collector ran after all, and then the result would not
        // show what this test is about.
        if (failure.empty() && Eval<double>("collectgarbage('count')") < collectedBefore)
            failure = "the script's memory was collected";
        // Drops the script's references and lets the collector run while the game and the manager
        // still exist.
        RunObjectLua("kept, started, root, PlayLand = nil, nil, nil, nil\n"
                     "collectgarbage('restart')\n"
                     "collectgarbage()");
    }
    Kavo::Components::GetAudioServices() = {};
    return failure;
}

} // namespace

TEST(AudioOnSixteenVoices, ThousandsOfSoundsFromScriptsPlayWithoutACollection)
{
    // In this style the test binary is started again for the child, so the child begins with no
    // audio device opened by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        // OpenAL Soft takes the path of its configuration from the environment, so this has to be
        // set before a device is opened.
        setenv("ALSOFT_CONF", KAVO_TEST_DATA "/audio/SixteenVoices.conf", 1);
        const std::string failure = PlayScriptSoundsOnSixteenVoices(2000);
        Check(failure.empty(), failure);
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

namespace
{

// A loopback device of sixteen voices, in a process of its own, with audio components in a game.
class SixteenVoiceScene
{
public:
    // Call UseSixteenVoices before building a scene: the manager is a member, and its device must
    // see the configuration and the loopback kind.
    SixteenVoiceScene()
    {
        storage.Mount("data/audio", true);
        Kavo::Components::GetAudioServices() = {&manager, nullptr};
    }
    ~SixteenVoiceScene() { Kavo::Components::GetAudioServices() = {}; }

    // Takes every voice that is free with cyclic sounds of the manager.
    void TakeEveryVoice()
    {
        // The count rises by one with each sound; one that got no voice would make this loop
        // endless, so the check inside ends the process instead.
        while (audiere::testing::VoicesInUse(manager.GetDevice()) < 16)
        {
            hogs.push_back(manager.GetSound(TonePath, false));
            Check(!hogs.back().IsEmpty() && hogs.back().GetStream()->isPlaying(), "a sound takes a free voice");
            // The tone lasts 0.3 s; without repeat it would end and give its voice back in the
            // middle of a test.
            hogs.back().GetStream()->setRepeat(true);
        }
    }
    // Needs at least one held sound. The stream is stopped before its handle goes, so the voice is
    // free whatever the manager then does with the stream.
    void FreeOneVoice()
    {
        hogs.back().GetStream()->stop();
        hogs.pop_back();
    }
    void FreeEveryVoice()
    {
        while (!hogs.empty())
            FreeOneVoice();
    }
    // Renders first and updates second, so a sound that ends within the rendered stretch is
    // noticed in the same frame.
    void Frame(double seconds)
    {
        audiere::testing::Render(manager.GetDevice(), FramesIn(seconds));
        game.Update(float(seconds));
    }
    int Voices() { return audiere::testing::VoicesInUse(manager.GetDevice()); }

    // Static, so it can run before a scene exists.
    static void UseSixteenVoices()
    {
        setenv("ALSOFT_CONF", KAVO_TEST_DATA "/audio/SixteenVoices.conf", 1);
        audiere::testing::SetDeviceKind(DeviceKind::Loopback);
    }

    LogCapture log;
    Kavo::Storage storage;
    // The order of these members matters when a scene is destroyed: the held sounds go first, then
    // the game with its components, and the manager and the storage they rely on last.
    Kavo::AudioManager manager{&storage};
    TestGame game;
    std::vector<Kavo::AudioManager::SoundHandle> hogs;
};

// A sound paused, or switched off, and resumed while every voice is taken keeps its place and waits:
// it reports no finish, and plays on from there once a voice is free; one that plays once then ends
// once. A cyclic sound started on the full device waits as well; one that plays once is dropped.
void ResumeOnAFullDevice()
{
    SixteenVoiceScene::UseSixteenVoices();
    SixteenVoiceScene scene;
    Check(bool(scene.manager.GetDevice()), "a loopback device opens");
    enum class Way
    {
        ParentPaused,
        SwitchedOff,
        StartedOnTheFullDevice
    };
    const struct
    {
        const char* name;
        Way way;
    } ways[] = {{"paused by its parent's update pipe", Way::ParentPaused},
                {"switched off and on", Way::SwitchedOff},
                {"started on the full device", Way::StartedOnTheFullDevice}};
    // Three ways, cyclic or once, decoded or streamed: twelve combinations on the same scene. Each
    // one frees the voices and detaches its parent at the end, so the next begins with all sixteen
    // free.
    for (const auto& way : ways)
        for (const bool cyclic : {true, false})
            for (const bool streaming : {false, true})
            {
                const std::string what = std::string(way.name) + (cyclic ? ", cyclic" : ", once") +
                                         (streaming ? ", streamed" : ", decoded") + ": ";
                ObjectPtr parent = MakeObject("Parent", scene.game.GetRootObject());
                ObjectPtr owner = MakeObject("Music", parent);
                DataStorage data = SoundRecord();
                data.Set("Cyclic", cyclic);
                data.Set("Streaming", streaming);
                int finished = 0;
                // Taken before the component is made, so its very first start already fails to get
                // a voice.
                if (way.way == Way::StartedOnTheFullDevice)
                    scene.TakeEveryVoice();
                auto* audio = static_cast<Audio*>(owner->AddComponent(new Audio(*owner, data), "Sound"));
                audio->OnFinish = [&finished] { ++finished; };
                // A sound that plays once and never started has no place to keep, so it finishes
                // at the next update and this combination ends here.
                if (way.way == Way::StartedOnTheFullDevice && !cyclic)
                {
                    scene.Frame(0.02);
                    Check(finished == 1 && !audio->enabled.Get(), what + "a sound that got no voice is dropped");
                    scene.FreeEveryVoice();
                    parent->Detach();
                    continue;
                }
                // Stays 0 for a sound started on the full device, which is then the place it must
                // keep while it waits.
                int pausedAt = 0;
                if (way.way != Way::StartedOnTheFullDevice)
                {
                    Check(audio->IsPlaying(), what + "it plays");
                    scene.Frame(0.1);
                    if (way.way == Way::ParentPaused)
                        parent->pipes.update.Set(false);
                    else
                        audio->enabled.Set(false);
                    pausedAt = audio->GetStream()->getPosition();
                    Check(pausedAt > 0, what + "it stopped along the way");
                    // The pause gave the component's own voice back, so that one has to be taken
                    // as well before the sound is resumed.
                    scene.TakeEveryVoice();
                    if (way.way == Way::ParentPaused)
                        parent->pipes.update.Set(true);
                    else
                        audio->enabled.Set(true);
                }
                Check(!audio->IsPlaying(), what + "every voice is taken");
                // Six frames of 0.125 s make 0.75 s, more than twice the tone, so a wait that was
                // counted as playing would have reached the end.
                for (int frame = 0; frame < 6; ++frame)
                    scene.Frame(0.125);
                Check(finished == 0, what + "no finish is reported while it waits for a voice");
                Check(audio->enabled.Get() && audio->GetStream(), what + "it keeps its stream while it waits");
                Check(audio->GetStream()->getPosition() == pausedAt, what + "it keeps its place while it waits");

                scene.FreeOneVoice();
                scene.Frame(0.02);
                Check(audio->IsPlaying(), what + "it plays once a voice is free");
                // The frame above renders before it updates. A voice taken during that update has
                // had nothing rendered yet, so the position may still equal the one where the
                // sound stopped.
                Check(audio->GetStream()->getPosition() >= pausedAt, what + "it plays on from where it stopped");
                // Longer than the whole tone, so whatever was left of a sound that plays once is
                // over. The short frame after it adds one more update, in which a second finish
                // would show.
                scene.Frame(0.4);
                scene.Frame(0.02);
                Check(finished == (cyclic ? 0 : 1), what + "a sound that plays once ends once, a cyclic one never");
                scene.FreeEveryVoice();
                parent->Detach();
            }
    Check(scene.log.ErrorCount() == 0, "no error row");
    // Leaves the process directly, so the destructors of the local objects, the scene among them,
    // do not run.
    std::exit(0);
}

// Sounds that got no voice keep nothing decoded: sixty-four components starting the same short sound
// in one frame share one decoded copy, and the manager lets the streams of the ended ones go.
void ManySoundsInOneFrame()
{
    SixteenVoiceScene::UseSixteenVoices();
    SixteenVoiceScene scene;
    const audiere::AudioDevicePtr device = scene.manager.GetDevice();
    Check(bool(device), "a loopback device opens");
    int finished = 0;
    std::vector<ObjectPtr> owners;
    // The components start as they are added, with no frame in between: the first 16 get a voice
    // and the other 48 find none.
    for (int i = 0; i < 64; ++i)
    {
        owners.push_back(MakeObject("Sound" + std::to_string(i), scene.game.GetRootObject()));
        auto* audio = static_cast<Audio*>(owners.back()->AddComponent(new Audio(*owners.back(), SoundRecord()), "Sound"));
        audio->OnFinish = [&finished] { ++finished; };
    }
    Check(scene.Voices() == 16, "sixteen of them play");
    Check(audiere::testing::DecodedSoundsHeld(device) == 1, "the sounds share one decoded copy");
    // Nothing has been rendered yet, so the sixteen playing sounds can't have ended and the 48
    // finishes all come from those without a voice.
    scene.game.Update(0.01f);
    Check(finished == 48, "the ones without a voice are dropped");
    // 16 streams that play and one free one make 17. A cache that kept each stream it was asked
    // for would hold 64.
    Check(scene.manager.GetCachedStreamCount(TonePath) <= 17,
          "the cache keeps the playing streams and one free one, not every stream asked for");
    scene.Frame(0.4);
    scene.Frame(0.02);
    // The 48 dropped before and the 16 that now played to their end.
    Check(finished == 64, "the others end");
    Check(scene.manager.GetCachedStreamCount(TonePath) == 1, "once they ended one free stream is left");
    Check(audiere::testing::DecodedSoundsHeld(device) == 1, "and one decoded copy");
    owners.clear();
    std::exit(0);
}

// What a long run holds: live objects made by it, streams open on the device, decoded copies.
struct Held
{
    int objects = 0;
    int streams = 0;
    int decoded = 0;
};

// Sound objects made from models on a device whose every voice is taken, one a frame for 3,000
// frames, as the game makes effects and music: a one-shot is dropped at once (its finish heard
// once) and detaches itself; a cyclic sound, and one paused and resumed, waits for a voice until
// the scene detaches it, and a script holds it a while longer. What they leave stays flat.
void SoundsOnAFullDeviceLeaveNothingBehind()
{
    SixteenVoiceScene::UseSixteenVoices();
    SixteenVoiceScene scene;
    const audiere::AudioDevicePtr device = scene.manager.GetDevice();
    Check(bool(device), "a loopback device opens");
    const TempFolder folder = TempFolder::Unique();
    // The keys are written into the Sound entry as they are, so they must be ready-made
    // attributes.
    const auto writeModel = [&folder](const std::string& name, const std::string& keys) {
        folder.WriteFile(name + ".xml", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                                        "<Data NAME=\"Sound\" Type=\"Kavo::Components::Audio\" Path=\"Tone.ogg\" " +
                                            keys + "/></Data></Model>");
    };
    writeModel("Once", "DetachObjectOnFinish=\"true\"");
    writeModel("OnceStreamed", "DetachObjectOnFinish=\"true\" Streaming=\"true\"");
    writeModel("Loop", "Cyclic=\"true\"");
    writeModel("LoopStreamed", "Cyclic=\"true\" Streaming=\"true\"");
    scene.storage.Mount(folder.Path(), true);
    const ModelServices services(scene.storage);
    const struct
    {
        const char* what;
        const char* model;
        // True for a sound that is dropped at its first update. It detaches itself, so the loop
        // keeps no pointer to it and expects one finish from each.
        bool once;
        // True for a sound that is paused in the frame it is made and resumed five frames later.
        bool paused;
    } kinds[] = {
        {"one-shot", "Once", true, false},
        {"streamed one-shot", "OnceStreamed", true, false},
        {"cyclic", "Loop", false, false},
        {"streamed cyclic", "LoopStreamed", false, false},
        {"paused and resumed", "Loop", false, true},
        {"streamed, paused and resumed", "LoopStreamed", false, true},
    };
    constexpr int Frames = 3000;
    // The scene detaches a sound after this many frames; the script lets go of it after twice as many.
    constexpr int Lifetime = 20;
    for (const auto& kind : kinds)
    {
        const std::string what = std::string(kind.what) + ": ";
        scene.TakeEveryVoice();
        // Weak pointers, so that counting the objects does not keep them alive.
        std::vector<boost::weak_ptr<Kavo::Object>> made;
        std::deque<ObjectPtr> kept;
        int finished = 0;
        // Taken at frame 1000 and after the last frame. Comparing the two finds growth without
        // having to know what the scene itself holds.
        Held early, late;
        const auto count = [&] {
            Held held;
            for (const auto& object : made)
                held.objects += !object.expired();
            held.streams = audiere::testing::StreamsOpen(device);
            held.decoded = audiere::testing::DecodedSoundsHeld(device);
            return held;
        };
        for (int frame = 0; frame < Frames; ++frame)
        {
            const ObjectPtr sound = Kavo::CreateObject(kind.model);
            Check(sound && sound->AttachTo(scene.game.GetRootObject()), what + "the sound's object is made");
            made.push_back(sound);
            auto* audio = dynamic_cast<Audio*>(sound->GetComponent("Sound"));
            Check(audio && !audio->IsPlaying(), what + "every voice is taken");
            audio->OnFinish = [&finished] { ++finished; };
            // A one-shot is held only by this iteration and the tree, so it is gone soon after it
            // detached itself.
            if (!kind.once)
                kept.push_back(sound);
            if (kind.paused)
                sound->pipes.update.Set(false);
            // Picks the sound made five frames before the newest: with six kept, that is index 0.
            // The queue grows or shifts by one a frame, so each sound has its turn once.
            if (kind.paused && kept.size() > 5)
                kept[kept.size() - 6]->pipes.update.Set(true);
            // The same count from the back: with 21 kept it is index 0, made 20 frames ago. The
            // sound leaves the tree here but stays in the queue, as if a script still held it.
            if (kept.size() > Lifetime)
                kept[kept.size() - Lifetime - 1]->Detach();
            // At 41 the oldest goes, so 40 remain: the newer 20 in the tree and the older 20
            // detached.
            if (kept.size() > 2 * Lifetime)
                kept.pop_front();
            scene.Frame(1.0 / 60);
            // The sixteen held sounds repeat, so their voices are never free, and a new sound that
            // got one would have pushed a held one out or raised the count.
            Check(scene.Voices() == 16, what + "the sounds take no voice from the ones that hold them");
            if (frame == Frames / 3)
                early = count();
        }
        late = count();
        Check(finished == (kind.once ? Frames : 0),
              what + "each one-shot is heard to finish once, no cyclic sound is: " + std::to_string(finished));
        // Up to 40 objects are in the queue and one more may be in hand, which gives 41. The
        // comparison with the early count catches slow growth below that limit.
        Check(late.objects <= early.objects && late.objects <= 2 * Lifetime + 1,
              what + "objects stay flat: " + std::to_string(early.objects) + " then " + std::to_string(late.objects));
        Check(late.streams <= early.streams,
              what + "streams stay flat: " + std::to_string(early.streams) + " then " + std::to_string(late.streams));
        Check(late.decoded <= early.decoded && late.decoded <= 1,
              what + "decoded copies stay flat: " + std::to_string(early.decoded) + " then " +
                  std::to_string(late.decoded));
        // The newer half is still attached, so clearing the queue alone would leave those objects
        // in the tree for the next kind.
        for (const ObjectPtr& sound : kept)
            sound->Detach();
        kept.clear();
        // The held sounds go too, so the next kind fills the device afresh and starts from the
        // same state.
        scene.FreeEveryVoice();
    }
    Check(scene.log.ErrorCount() == 0, "no error row");
    std::exit(0);
}

} // namespace

TEST(AudioOnSixteenVoices, SoundsMadeOnAFullDeviceForThousandsOfFramesLeaveNothingBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function has to leave through std::exit itself; if it returned, the death test would
    // count that as a failure.
    EXPECT_EXIT(SoundsOnAFullDeviceLeaveNothingBehind(), ::testing::ExitedWithCode(0), "");
}

TEST(AudioOnSixteenVoices, ASoundResumedOnAFullDeviceWaitsForAVoiceAndReportsNoFinishItDidNotReach)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ResumeOnAFullDevice(), ::testing::ExitedWithCode(0), "");
}

TEST(AudioOnSixteenVoices, SoundsThatGotNoVoiceKeepNothingDecoded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ManySoundsInOneFrame(), ::testing::ExitedWithCode(0), "");
}
