#include "Kavo/application/Options.h"
#include "Kavo/resources/DataStorage.h"

#include "LuaTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Kavo;

namespace
{

DataStorage FullRecord()
{
    DataStorage record;
    record.Set("Localization", "de");
    record.Set("DefaultLocalization", "en");
    record.Set("ResourceFolderPath", "Data");
    record.Set("ScreenOriginalWidth", "2048");
    record.Set("ScreenOriginalHeight", "1536");
    record.Set("ScreenWidth", "2048");
    record.Set("ScreenHeight", "1536");
    record.Set("ScreenWidthScale", "1");
    record.Set("ScreenHeightScale", "0.5");
    record.Set("FPS", "60");
    record.Set("SpeedMultiplier", "1.5");
    record.Set("IsFullScreen", "true");
    record.Set("ViewportLayout", "2");
    record.Set("IsCustomCursorEnabled", "false");
    DataStorage factors;
    factors.Set("Music", "0.5");
    factors.Set("Turn", "90d");
    record.Set("AudioVolumeFactors", factors);
    return record;
}

} // namespace

TEST(Options, ReadsHalvedScreenSizesAndWritesThemBackDoubled)
{
    const DataStorage record = FullRecord();
    const Options options(record);
    EXPECT_EQ(options.GetScreenWidth(), 1024);
    EXPECT_EQ(options.GetScreenHeight(), 768);
    EXPECT_EQ(options.GetScreenOriginalWidth(), 1024);
    EXPECT_EQ(options.GetLocalization(), "de");
    EXPECT_EQ(options.GetDefaultLocalization(), "en");
    EXPECT_EQ(options.GetResourceFolderPath(), "Data");
    EXPECT_EQ(options.GetUserDataPath(), "");
    EXPECT_EQ(options.GetFPS(), 60);
    EXPECT_EQ(options.GetSpeedMultiplier(), 1.5f);
    EXPECT_EQ(options.GetScreenHeightScale(), 0.5f);
    EXPECT_TRUE(options.IsFullScreen());
    EXPECT_FALSE(options.IsCustomCursorEnabled());
    EXPECT_FALSE(options.IsDirtyDestroying());
    EXPECT_EQ(options.GetViewportLayout(), 2);

    DataStorage written;
    options.PushData(written);
    EXPECT_EQ(written.Get("ScreenWidth"), "2048");
    EXPECT_EQ(written.Get("ScreenHeight"), "1536");
    EXPECT_EQ(written.Get("ScreenOriginalWidth"), "2048");
    EXPECT_EQ(written.Get("ViewportLayout"), "2");
    EXPECT_EQ(written.Get("IsFullScreen"), "true");
    EXPECT_EQ(written.Get("IsDirtyDestroying"), "false");
    EXPECT_EQ(written.Get("SpeedMultiplier"), "1.5");

    const Options reread(written);
    EXPECT_EQ(reread.GetScreenWidth(), 1024);
    EXPECT_EQ(reread.GetScreenHeight(), 768);
    EXPECT_EQ(reread.GetAudioVolume("Music"), 0.5f);
}

TEST(Options, OddSizeLosesItsHalfAndLayoutZeroIsNotWritten)
{
    DataStorage record = FullRecord();
    record.Set("ScreenWidth", "1365");
    record.Set("ViewportLayout", "0");
    DataStorage written;
    Options(record).PushData(written);
    EXPECT_EQ(written.Get("ScreenWidth"), "1364");
    EXPECT_FALSE(written.Has("ViewportLayout"));
}

TEST(Options, SizesBeyondHalfTheIntRangeAreWrittenDoubledWithoutOverflow)
{
    Options options(FullRecord());
    options.SetScreenWidth(2000000000);
    options.SetScreenHeight(-2000000000);
    DataStorage written;
    options.PushData(written);
    EXPECT_EQ(written.Get("ScreenWidth"), "4e+009");
    EXPECT_EQ(written.Get("ScreenHeight"), "-4e+009");
}

TEST(Options, AudioFactorsReadNumbersAndDegreesAndDefaultToOne)
{
    Options options(FullRecord());
    EXPECT_EQ(options.GetAudioVolume("Music"), 0.5f);
    EXPECT_FLOAT_EQ(options.GetAudioVolume("Turn"), 1.5707964f);
    EXPECT_EQ(options.GetAudioVolume("Voices"), 1.0f);
    EXPECT_EQ(options.GetAudioVolume(), 1.0f);
    options.SetAudioVolume(0.25f);
    EXPECT_EQ(options.GetAudioVolume("Default"), 0.25f);

    DataStorage record = FullRecord();
    record.Remove("AudioVolumeFactors");
    DataStorage written;
    Options(record).PushData(written);
    EXPECT_TRUE(written.Has("AudioVolumeFactors"));
    EXPECT_TRUE(written.GetData("AudioVolumeFactors").IsEmpty());
}

TEST(Options, SettersStoreTheValueBeforeOnChangeFires)
{
    Options options(FullRecord());
    int calls = 0;
    bool seenFullScreen = true;
    options.OnChange = [&] {
        ++calls;
        seenFullScreen = options.IsFullScreen();
    };
    options.SetFullScreen(false);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(seenFullScreen);

    options.SetScreenWidth(1024);
    EXPECT_EQ(options.GetScreenWidth(), 1024);
    DataStorage written;
    options.PushData(written);
    EXPECT_EQ(written.Get("ScreenWidth"), "2048");
    EXPECT_EQ(calls, 2);
}

TEST(Options, MissingRequiredKeyTakesTheDefaultProfilesValueWithAWarning)
{
    const DataStorage defaults = FullRecord();
    DataStorage record = FullRecord();
    record.Remove("ScreenWidth");
    record.Set("Localization", "fr");

    KavoTest::LogCapture log;
    const Options options(record, &defaults);
    EXPECT_EQ(options.GetScreenWidth(), 1024);
    EXPECT_EQ(options.GetLocalization(), "fr");
    EXPECT_EQ(log.WarningCount(), 1u);
    EXPECT_TRUE(log.Contains("ScreenWidth"));
    EXPECT_EQ(log.ErrorCount(), 0u);
}

TEST(Options, TextThatIsNoNumberIsReportedAndReadsAsOne)
{
    DataStorage record = FullRecord();
    record.Set("SpeedMultiplier", "fast");
    KavoTest::LogCapture log;
    EXPECT_EQ(Options(record).GetSpeedMultiplier(), 1.0f);
    EXPECT_EQ(log.ErrorCount(), 1u);
}

TEST(Options, ScriptCallbackOnChangeSeesTheNewValue)
{
    Options options(FullRecord());
    luabind::globals(KavoTest::Lua())["options"] = &options;
    KavoTest::LuaErrors errors;
    KavoTest::RunLua("calls = 0\n"
                     "options.OnChange:Set(function() calls = calls + 1; seen = options:IsFullScreen() end)\n"
                     "options:SetFullScreen(false)\n"
                     "options:SetAudioVolume('Music', 0.25)\n"
                     "music = options:GetAudioVolume('Music'); default = options:GetAudioVolume()");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    EXPECT_EQ(KavoTest::Eval<int>("calls"), 2);
    EXPECT_FALSE(KavoTest::Eval<bool>("seen"));
    EXPECT_EQ(KavoTest::Eval<float>("music"), 0.25f);
    EXPECT_EQ(KavoTest::Eval<float>("default"), 1.0f);
    EXPECT_EQ(KavoTest::Eval<int>("options:GetScreenWidth()"), 1024);
    KavoTest::RunLua("options = nil");
    options.OnChange.clear();
}
