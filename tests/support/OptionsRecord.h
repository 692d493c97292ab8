#pragma once

#include "Kavo/resources/DataStorage.h"

namespace KavoTest
{

// An "Options" record with every option the options read, so that reading it writes no rows.
inline Kavo::DataStorage CompleteOptionsRecord()
{
    Kavo::DataStorage record;
    for (const char* key : {"ScreenOriginalWidth", "ScreenOriginalHeight", "ScreenWidth", "ScreenHeight"})
        record.Set(key, "1024");
    for (const char* key : {"ScreenWidthScale", "ScreenHeightScale", "SpeedMultiplier", "FPS"})
        record.Set(key, "1");
    for (const char* key : {"Localization", "DefaultLocalization", "ResourceFolderPath"})
        record.Set(key, "en");
    for (const char* key : {"IsFullScreen", "IsCustomCursorEnabled"})
        record.Set(key, "false");
    return record;
}

} // namespace KavoTest
