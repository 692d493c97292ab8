#pragma once

#include "Kavo/object/Lifeline.h"

#include <boost/function.hpp>

#include <map>
#include <string>

namespace Kavo
{

class DataStorage;

// The configuration of the game, read from the "Options" record of a profile's model and written
// back into it. The four screen sizes are held at half the value the record stores.
class Options
{
public:
    // Reads every option from the record. A required key the record lacks is taken from the
    // defaults record (the default profile's options) when one is given, with a warning row.
    // Every number is checked against its range (Options.cpp): one outside it is a warning row
    // and reads as the default profile's value, or the engine's own default when that is outside
    // too or there is none.
    explicit Options(const DataStorage& record, const DataStorage* defaults = nullptr);
    Options(const Options&) = default;
    Options& operator=(const Options&) = default;
    virtual ~Options() = default;

    virtual void PushData(DataStorage& record) const;

    const std::string& GetLocalization() const { return localization; }
    const std::string& GetDefaultLocalization() const { return defaultLocalization; }
    const std::string& GetResourceFolderPath() const { return resourceFolderPath; }
    const std::string& GetUserDataPath() const { return userDataPath; }
    int GetScreenOriginalWidth() const { return screenOriginalWidth; }
    int GetScreenOriginalHeight() const { return screenOriginalHeight; }
    int GetScreenWidth() const { return screenWidth; }
    int GetScreenHeight() const { return screenHeight; }
    float GetScreenWidthScale() const { return screenWidthScale; }
    float GetScreenHeightScale() const { return screenHeightScale; }
    int GetFPS() const { return fps; }
    float GetSpeedMultiplier() const { return speedMultiplier; }
    bool IsFullScreen() const { return fullScreen; }
    int GetViewportLayout() const { return viewportLayout; }
    bool IsCustomCursorEnabled() const { return customCursorEnabled; }
    bool IsDirtyDestroying() const { return dirtyDestroying; }
    // The factor of a volume group; 1 for a group the options do not define.
    float GetAudioVolume(const std::string& name) const;
    float GetAudioVolume() const { return GetAudioVolume(DefaultAudioGroup); }

    void SetScreenWidth(int width);
    void SetScreenHeight(int height);
    void SetScreenWidthScale(float scale);
    void SetScreenHeightScale(float scale);
    void SetFullScreen(bool isFullScreen);
    void SetViewportLayout(int layout);
    void SetCustomCursorEnabled(bool isEnabled);
    void SetAudioVolume(const std::string& name, float factor);
    void SetAudioVolume(float factor) { SetAudioVolume(DefaultAudioGroup, factor); }

    static const char* const DefaultAudioGroup;
    // The group of sound effects (the default profile defines it beside "Music"): the engine's own
    // sounds belong to it, so the player's effects volume governs them.
    static const char* const EffectsAudioGroup;

    // Fired after every setter.
    boost::function<void()> OnChange;
    // The line of scripts' handles on OnChange, cut when these options go.
    const LifelinePtr& GetLifeline() { return lifeline.Get(); }

private:
    // A copy of the options gets a line of its own, and assigned options keep theirs.
    struct OwnLifelineAnchor : LifelineAnchor
    {
        OwnLifelineAnchor() = default;
        OwnLifelineAnchor(const OwnLifelineAnchor&) : LifelineAnchor() {}
        OwnLifelineAnchor& operator=(const OwnLifelineAnchor&) { return *this; }
    };

    void Changed() const;
    void ReadAudioVolumeFactors(const DataStorage& record, const DataStorage* defaults);

    std::string localization;
    std::string defaultLocalization;
    std::string userDataPath;
    std::string resourceFolderPath;
    int screenOriginalWidth = 0;
    int screenOriginalHeight = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    float screenWidthScale = 1;
    float screenHeightScale = 1;
    int fps = 0;
    float speedMultiplier = 1;
    bool fullScreen = false;
    int viewportLayout = 0;
    bool customCursorEnabled = false;
    OwnLifelineAnchor lifeline;
    bool dirtyDestroying = false;
    std::map<std::string, float> audioVolumeFactors;
};

} // namespace Kavo
