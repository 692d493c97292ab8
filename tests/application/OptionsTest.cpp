/*
 * Covers reading options from a DataStorage record, writing them back and reporting changes. Sizes
 * are held doubled in the record and halved in the Options object, so a round trip divides and
 * multiplies by two. A required value that is missing, or a value out of range, is taken from an
 * optional second record, the default profile's; an out-of-range value there falls back to a
 * built-in default. The setters fire OnChange, whether called from C++ or from a script.
 */
#include "Kavo/application/Options.h"
#include "Kavo/resources/DataStorage.h"

#include "LuaTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kavo;

namespace
{

// Holds values that are in range, so a test can spoil one key and count the log rows it causes.
// The user data path and IsDirtyDestroying are left out on purpose of the tests below: they read
// as an empty text and false, without a warning.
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
    factors.Set("Turn", "45d");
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

    // Reading the written record again shows that doubling and halving cancel out.
    const Options reread(written);
    EXPECT_EQ(reread.GetScreenWidth(), 1024);
    EXPECT_EQ(reread.GetScreenHeight(), 768);
    EXPECT_EQ(reread.GetAudioVolume("Music"), 0.5f);
}

TEST(Options, OddSizeLosesItsHalfAndLayoutZeroIsNotWritten)
{
    DataStorage record = FullRecord();
    // 1365 / 2 is 682 in whole numbers, and doubling gives 1364.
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
    // 2 * 2000000000 is more than the int limit 2147483647, so the doubling has to happen in a
    // floating type, as the text 4e+009 shows.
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
    // The suffix d marks degrees: 45 degrees is pi / 4 = 0.7853982 radians.
    EXPECT_FLOAT_EQ(options.GetAudioVolume("Turn"), 0.7853982f);
    EXPECT_EQ(options.GetAudioVolume("Voices"), 1.0f);
    EXPECT_EQ(options.GetAudioVolume(), 1.0f);
    // Without a name the setter changes the factor "Default".
    options.SetAudioVolume(0.25f);
    EXPECT_EQ(options.GetAudioVolume("Default"), 0.25f);

    DataStorage record = FullRecord();
    // A record without factors is still written back with the key, holding an empty record.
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
        // Reads the option from inside the callback: had it fired before the store, seenFullScreen
        // would still be true.
        seenFullScreen = options.IsFullScreen();
    };
    options.SetFullScreen(false);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(seenFullScreen);

    // Setters take the halved size, so 1024 is written as 2048. The count ends at 2, one per
    // setter; PushData adds none.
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
    // Differs from the default profile's "de", which shows that the second record fills in just
    // the missing key.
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
    // Text that is no number is an error row, whereas a number out of range is a warning.
    EXPECT_EQ(log.ErrorCount(), 1u);
}

namespace
{

// An option's range as the record holds it (sizes doubled), a value just outside it on each side,
// and what reads back: the engine's default, or the default profile's value.
struct RangeCase
{
    const char* key;
    const char* below;
    const char* above;
    // Getters return int or float; both are converted to float so that one table can hold them.
    std::function<float(const Options&)> read;
    // As the getter returns it, so already halved for sizes, and so is profileDefaultRead.
    float engineDefault;
    const char* profileDefault; // in range, as the default profile holds it
    float profileDefaultRead;
};

const RangeCase RangeCases[] = {
    {"ScreenOriginalWidth", "0", "40000", [](const Options& o) { return float(o.GetScreenOriginalWidth()); }, 800, "1000", 500},
    {"ScreenOriginalHeight", "31", "16386", [](const Options& o) { return float(o.GetScreenOriginalHeight()); }, 600, "1000", 500},
    {"ScreenWidth", "-2048", "40000", [](const Options& o) { return float(o.GetScreenWidth()); }, 800, "1280", 640},
    {"ScreenHeight", "0", "1e30", [](const Options& o) { return float(o.GetScreenHeight()); }, 600, "960", 480},
    {"ScreenWidthScale", "0", "101", [](const Options& o) { return o.GetScreenWidthScale(); }, 1, "2", 2},
    {"ScreenHeightScale", "-1", "1e30", [](const Options& o) { return o.GetScreenHeightScale(); }, 1, "0.5", 0.5f},
    {"FPS", "0", "1001", [](const Options& o) { return float(o.GetFPS()); }, 60, "30", 30},
    {"SpeedMultiplier", "-1", "1e30", [](const Options& o) { return o.GetSpeedMultiplier(); }, 1, "2", 2},
    {"ViewportLayout", "-1", "3", [](const Options& o) { return float(o.GetViewportLayout()); }, 0, "1", 1},
    {"AudioVolumeFactors/Music", "-0.5", "1.01", [](const Options& o) { return o.GetAudioVolume("Music"); }, 1, "0.25",
     0.25f},
};

// Sets the option of the case ("AudioVolumeFactors/Music" inside its record).
void SetOption(DataStorage& record, const std::string& key, const std::string& value)
{
    const std::string::size_type slash = key.find('/');
    if (slash == std::string::npos)
    {
        record.Set(key, value);
        return;
    }
    // inner is a local object, so the changed value has to be stored back under its key.
    DataStorage inner = record.GetData(key.substr(0, slash));
    inner.Set(key.substr(slash + 1), value);
    record.Set(key.substr(0, slash), inner);
}

} // namespace

// Each option outside its range, on either side: one warning row naming it, and the default.
TEST(Options, EveryOptionOutsideItsRangeIsOneWarningAndReadsAsTheDefault)
{
    for (const RangeCase& c : RangeCases)
    {
        for (const char* value : {c.below, c.above})
        {
            SCOPED_TRACE(std::string(c.key) + " = " + value);
            DataStorage record = FullRecord();
            SetOption(record, c.key, value);
            {
                // The block ends the capture before the readings below, whose rows are not
                // counted.
                KavoTest::LogCapture log;
                EXPECT_EQ(c.read(Options(record)), c.engineDefault);
                EXPECT_EQ(log.WarningCount(), 1u);
                EXPECT_EQ(log.ErrorCount(), 0u);
                EXPECT_TRUE(log.Contains("Option '" + std::string(c.key) + "'"));
            }
            // Now the default profile offers a good value: 1280 for ScreenWidth reads as 640. Once
            // that record is spoilt too, the engine's default 800 comes back.
            DataStorage defaults = FullRecord();
            SetOption(defaults, c.key, c.profileDefault);
            EXPECT_EQ(c.read(Options(record, &defaults)), c.profileDefaultRead) << "the default profile's value";
            SetOption(defaults, c.key, value);
            EXPECT_EQ(c.read(Options(record, &defaults)), c.engineDefault) << "the default profile's is outside too";
        }
    }
}

// The bounds themselves are in range; the values written back are the ones read.
TEST(Options, ValuesAtTheirBoundsAreKept)
{
    DataStorage record = FullRecord();
    // 32 and 16384 are the limits as recorded, halved on reading; the table above has 31 and 16386
    // refused.
    record.Set("ScreenWidth", "32");
    record.Set("ScreenHeight", "16384");
    record.Set("SpeedMultiplier", "0.1");
    record.Set("FPS", "1000");
    KavoTest::LogCapture log;
    const Options options(record);
    EXPECT_EQ(options.GetScreenWidth(), 16);
    EXPECT_EQ(options.GetScreenHeight(), 8192);
    EXPECT_EQ(options.GetSpeedMultiplier(), 0.1f);
    EXPECT_EQ(options.GetFPS(), 1000);
    EXPECT_EQ(log.WarningCount(), 0u);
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
    // The script calls two setters, and each fires the callback once.
    EXPECT_EQ(KavoTest::Eval<int>("calls"), 2);
    EXPECT_FALSE(KavoTest::Eval<bool>("seen"));
    EXPECT_EQ(KavoTest::Eval<float>("music"), 0.25f);
    // Setting 'Music' leaves the default factor alone.
    EXPECT_EQ(KavoTest::Eval<float>("default"), 1.0f);
    EXPECT_EQ(KavoTest::Eval<int>("options:GetScreenWidth()"), 1024);
    // The global refers to a local object, so it is dropped before options goes out of scope.
    KavoTest::RunLua("options = nil");
    options.OnChange.clear();
}
