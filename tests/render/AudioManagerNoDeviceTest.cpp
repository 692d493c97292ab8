/*
 * Checks what AudioManager does when no audio device opens. Each test sets the device kind through
 * a scoped object before constructing a manager, because the warning is already given during
 * construction. It goes to the callback if one is passed, and otherwise to a message box, which
 * becomes a log row on a run without a display.
 */
#include "Kavo/render/AudioManager.h"
#include "Kavo/resources/Storage.h"
#include "platform/audiere/AudiereTesting.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using Kavo::AudioManager;
using audiere::testing::DeviceKind;
using Message = std::pair<std::wstring, std::wstring>;

const std::wstring NoSoundCardText = L"Sound Card not detected. The game will continue without audio.";

TEST(AudioManagerDevice, TheWarningIsShownOnlyWhenNoDeviceOpens)
{
    const struct
    {
        DeviceKind kind;
        std::vector<Message> expected;
    } cases[] = {
        {DeviceKind::Loopback, {}},
        {DeviceKind::None, {{L"Warning", NoSoundCardText}}},
    };
    for (const auto& c : cases)
    {
        audiere::testing::ScopedDeviceKind kind(c.kind);
        std::vector<Message> shown;
        AudioManager manager(nullptr, [&](const std::wstring& caption, const std::wstring& text) {
            shown.emplace_back(caption, text);
        });
        EXPECT_EQ(shown, c.expected);
        // The warning and the missing device go together: None gives both, Loopback neither.
        EXPECT_EQ(!manager.GetDevice(), c.kind == DeviceKind::None);
    }
}

TEST(AudioManagerDevice, WithoutADisplayTheWarningBoxGoesToTheLog)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::None);
    KavoTest::LogCapture log;
    AudioManager manager;
    EXPECT_TRUE(log.Contains("\"Warning\": Sound Card not detected. The game will continue without audio."));
}

TEST(AudioManagerDevice, WithoutADeviceEverySoundIsEmptyAndTheWarningIsNotRepeated)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::None);
    Kavo::Storage storage;
    storage.Mount("data/audio", true);
    int warnings = 0;
    {
        AudioManager manager(&storage, [&](const std::wstring&, const std::wstring&) { ++warnings; });
        // Without a device, a file in the mounted folder fails just like a missing one, streamed
        // or not.
        for (const char* path : {"Tone.ogg", "Missing.ogg"})
            for (bool streaming : {false, true})
            {
                // A new capture for each request, so the count of one error belongs to that
                // request alone.
                KavoTest::LogCapture log;
                AudioManager::SoundHandle sound = manager.GetSound(path, streaming);
                EXPECT_TRUE(sound.IsEmpty()) << path;
                EXPECT_EQ(log.ErrorCount(), 1u) << path;
                AudioManager::SoundHandle copy = sound;
                EXPECT_TRUE(copy.IsEmpty());
            }
        EXPECT_TRUE(manager.GetSound("Tone.ogg", false).IsEmpty());
    }
    // Counted after the manager is gone, so construction, five requests and destruction together
    // give one warning.
    EXPECT_EQ(warnings, 1);
}

} // namespace
