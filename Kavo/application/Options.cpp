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

// A float as data records write it ("0.5", "1e-007", "90d"); a text that is no number is reported.
float ReadNumber(const std::string& key, const std::string& text, float fallback)
{
    float value = fallback;
    if (!TryStringToNumber(text, value))
        GetLog()->WriteError("Option '" + key + "' is not a number: '" + text + "'");
    return value;
}

// The record holds sizes doubled; doubled in floating point, any int size fits.
float RecordSize(int size) { return static_cast<float>(static_cast<double>(size) * 2); }

} // namespace

const char* const Options::DefaultAudioGroup = "Default";

Options::Options(const DataStorage& record, const DataStorage* defaults)
{
    auto text = [&](const char* key) { return SourceOf(key, record, defaults).Get(key); };
    auto integer = [&](const char* key) { return SourceOf(key, record, defaults).GetInt(key); };
    auto number = [&](const char* key) { return ReadNumber(key, text(key), 1.0f); };
    auto flag = [&](const char* key) { return SourceOf(key, record, defaults).GetBool(key); };

    localization = text("Localization");
    defaultLocalization = text("DefaultLocalization");
    resourceFolderPath = text("ResourceFolderPath");
    // The record holds twice the engine's unit; halving truncates toward zero.
    screenOriginalWidth = integer("ScreenOriginalWidth") / 2;
    screenOriginalHeight = integer("ScreenOriginalHeight") / 2;
    screenWidth = integer("ScreenWidth") / 2;
    screenHeight = integer("ScreenHeight") / 2;
    screenWidthScale = number("ScreenWidthScale");
    screenHeightScale = number("ScreenHeightScale");
    fps = integer("FPS");
    speedMultiplier = number("SpeedMultiplier");
    fullScreen = flag("IsFullScreen");
    viewportLayout = record.GetInt("ViewportLayout", 0);
    customCursorEnabled = flag("IsCustomCursorEnabled");
    dirtyDestroying = record.GetBool("IsDirtyDestroying", false);
    ReadAudioVolumeFactors(record);
}

void Options::ReadAudioVolumeFactors(const DataStorage& record)
{
    if (!record.Has(audioVolumeFactorsKey))
        return;
    for (const auto& entry : record.GetData(audioVolumeFactorsKey).GetStrings())
        audioVolumeFactors[entry.first] = ReadNumber(entry.first, entry.second, 1.0f);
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
