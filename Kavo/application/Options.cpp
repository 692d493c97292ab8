#include "Kavo/application/Options.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{

namespace
{

const char* const audioVolumeFactorsKey = "AudioVolumeFactors";

// The record that holds a required option: the profile's own, or the default profile's when the
// profile lacks the key (an older or damaged profile would otherwise fail at every start).
const DataStorage& SourceOf(const std::string& key, const DataStorage& record, const DataStorage* defaults)
{
    if (record.Has(key) || !defaults || !defaults->Has(key))
        return record;
    GetLog()->WriteWarning("Option '" + key + "' is missing from the profile; the default profile's value is used");
    return *defaults;
}

// The range of a number the record holds (sizes doubled, as stored), and the value that stands in
// for one outside it when the default profile has none in range.
struct OptionRange
{
    const char* key;
    float lowest;
    float highest;
    float fallback;
};

// Sizes from 16 to 8192 units: a window or design of 0 leaves the game stuck, a window of
// 20,000 pixels cannot be made.
const OptionRange ScreenOriginalWidthRange = {"ScreenOriginalWidth", 32, 16384, 1600};
const OptionRange ScreenOriginalHeightRange = {"ScreenOriginalHeight", 32, 16384, 1200};
const OptionRange ScreenWidthRange = {"ScreenWidth", 32, 16384, 1600};
const OptionRange ScreenHeightRange = {"ScreenHeight", 32, 16384, 1200};
const OptionRange ScreenWidthScaleRange = {"ScreenWidthScale", 0.01f, 100, 1};
const OptionRange ScreenHeightScaleRange = {"ScreenHeightScale", 0.01f, 100, 1};
const OptionRange FpsRange = {"FPS", 1, 1000, 60};
const OptionRange SpeedMultiplierRange = {"SpeedMultiplier", 0.1f, 10, 1};
const OptionRange ViewportLayoutRange = {"ViewportLayout", 0, 2, 0};

bool IsInRange(float value, const OptionRange& range) { return value >= range.lowest && value <= range.highest; }

// A float as data records write it ("0.5", "1e-007", "90d"); false for a text that is no number.
bool ParseOption(const DataStorage& record, const std::string& key, float& value)
{
    return record.Has(key) && TryStringToNumber(record.Get(key), value);
}

// The default profile's value when it has one in range, else the range's own.
float DefaultOf(const OptionRange& range, const std::string& key, const DataStorage* defaults)
{
    float value = 0;
    return defaults && ParseOption(*defaults, key, value) && IsInRange(value, range) ? value : range.fallback;
}

// The value of key in source checked against its range: a text that is no number is an error
// row, a number outside the range one warning row, and either gives the default. The rows name
// the option as shown ("SpeedMultiplier", "AudioVolumeFactors/Music").
float ReadChecked(const OptionRange& range, const std::string& key, const std::string& shown, const DataStorage& source,
                  const DataStorage* defaults)
{
    float value = 0;
    if (!ParseOption(source, key, value))
    {
        const float fallback = DefaultOf(range, key, defaults);
        const std::string what =
            source.Has(key) ? "is not a number: '" + source.Get(key) + "'" : std::string("is missing");
        GetLog()->WriteError("Option '" + shown + "' " + what + "; the default " + ToString(fallback) + " is used");
        return fallback;
    }
    if (IsInRange(value, range))
        return value;
    const float fallback = DefaultOf(range, key, defaults);
    GetLog()->WriteWarning("Option '" + shown + "' is " + ToString(value) + ", outside " + ToString(range.lowest) +
                           " to " + ToString(range.highest) + "; the default " + ToString(fallback) + " is used");
    return fallback;
}

// Truncated toward zero, as the record's sizes always were; the range keeps it well inside int.
int ToInt(float value) { return static_cast<int>(value); }

// The record holds sizes doubled; doubled in floating point, any int size fits.
float RecordSize(int size) { return static_cast<float>(static_cast<double>(size) * 2); }

} // namespace

const char* const Options::DefaultAudioGroup = "Default";
const char* const Options::EffectsAudioGroup = "Sound";

Options::Options(const DataStorage& record, const DataStorage* defaults)
{
    auto text = [&](const char* key) { return SourceOf(key, record, defaults).Get(key); };
    auto number = [&](const OptionRange& range) {
        return ReadChecked(range, range.key, range.key, SourceOf(range.key, record, defaults), defaults);
    };
    auto flag = [&](const char* key) { return SourceOf(key, record, defaults).GetBool(key); };

    localization = text("Localization");
    defaultLocalization = text("DefaultLocalization");
    resourceFolderPath = text("ResourceFolderPath");
    // The record holds twice the engine's unit; halving truncates toward zero.
    screenOriginalWidth = ToInt(number(ScreenOriginalWidthRange)) / 2;
    screenOriginalHeight = ToInt(number(ScreenOriginalHeightRange)) / 2;
    screenWidth = ToInt(number(ScreenWidthRange)) / 2;
    screenHeight = ToInt(number(ScreenHeightRange)) / 2;
    screenWidthScale = number(ScreenWidthScaleRange);
    screenHeightScale = number(ScreenHeightScaleRange);
    fps = ToInt(number(FpsRange));
    speedMultiplier = number(SpeedMultiplierRange);
    fullScreen = flag("IsFullScreen");
    // Optional: a record without it has the first layout.
    viewportLayout = record.Has(ViewportLayoutRange.key) ? ToInt(number(ViewportLayoutRange)) : 0;
    customCursorEnabled = flag("IsCustomCursorEnabled");
    dirtyDestroying = record.GetBool("IsDirtyDestroying", false);
    ReadAudioVolumeFactors(record, defaults);
}

// Each factor from silent (0) to full (1); the default profile's factor of the group, else 1.
void Options::ReadAudioVolumeFactors(const DataStorage& record, const DataStorage* defaults)
{
    if (!record.Has(audioVolumeFactorsKey))
        return;
    const DataStorage& factors = record.GetData(audioVolumeFactorsKey);
    const DataStorage* defaultFactors =
        defaults && defaults->Has(audioVolumeFactorsKey) ? &defaults->GetData(audioVolumeFactorsKey) : nullptr;
    const OptionRange range = {audioVolumeFactorsKey, 0, 1, 1};
    for (const auto& entry : factors.GetStrings())
        audioVolumeFactors[entry.first] = ReadChecked(
            range, entry.first, std::string(audioVolumeFactorsKey) + "/" + entry.first, factors, defaultFactors);
}

void Options::PushData(DataStorage& record) const
{
    record.Set("Localization", localization);
    record.Set("DefaultLocalization", defaultLocalization);
    record.Set("ResourceFolderPath", resourceFolderPath);
    record.Set("ScreenOriginalWidth", RecordSize(screenOriginalWidth));
    record.Set("ScreenOriginalHeight", RecordSize(screenOriginalHeight));
    record.Set("ScreenWidth", RecordSize(screenWidth));
    record.Set("ScreenHeight", RecordSize(screenHeight));
    record.Set("ScreenWidthScale", screenWidthScale);
    record.Set("ScreenHeightScale", screenHeightScale);
    record.GetDefaultedValue("ViewportLayout", 0).SetInt(viewportLayout);
    record.Set("SpeedMultiplier", speedMultiplier);
    record.Set("IsFullScreen", fullScreen);
    record.Set("IsCustomCursorEnabled", customCursorEnabled);
    record.Set("IsDirtyDestroying", dirtyDestroying);
    record.Set("FPS", fps);
    DataStorage factors;
    for (const auto& factor : audioVolumeFactors)
        factors.Set(factor.first, factor.second);
    record.Set(audioVolumeFactorsKey, factors);
}

float Options::GetAudioVolume(const std::string& name) const
{
    const auto found = audioVolumeFactors.find(name);
    return found == audioVolumeFactors.end() ? 1.0f : found->second;
}

void Options::Changed() const { CallIfSet(OnChange); }

void Options::SetScreenWidth(int width)
{
    screenWidth = width;
    Changed();
}

void Options::SetScreenHeight(int height)
{
    screenHeight = height;
    Changed();
}

void Options::SetScreenWidthScale(float scale)
{
    screenWidthScale = scale;
    Changed();
}

void Options::SetScreenHeightScale(float scale)
{
    screenHeightScale = scale;
    Changed();
}

void Options::SetFullScreen(bool isFullScreen)
{
    fullScreen = isFullScreen;
    Changed();
}

void Options::SetViewportLayout(int layout)
{
    viewportLayout = layout;
    Changed();
}

void Options::SetCustomCursorEnabled(bool isEnabled)
{
    customCursorEnabled = isEnabled;
    Changed();
}

void Options::SetAudioVolume(const std::string& name, float factor)
{
    audioVolumeFactors[name] = factor;
    Changed();
}

} // namespace Kavo
