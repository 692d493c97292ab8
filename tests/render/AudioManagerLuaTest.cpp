/*
 * Checks that a Lua script can create an AudioManager and drop it without a script error when no
 * audio device opens.
 */
#include "platform/audiere/AudiereTesting.h"
#include "tests/application/LuaTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{

using audiere::testing::DeviceKind;

TEST(AudioManagerLua, AScriptMakesAManagerOfItsOwn)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::None);
    KavoTest::LuaErrors errors;
    KavoTest::LogCapture log;
    // Clearing the only reference lets the forced collection take the manager.
    KavoTest::RunLua("local manager = AudioManager()\n"
                     "manager = nil\n"
                     "collectgarbage()\n");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    EXPECT_TRUE(log.Contains("Sound Card not detected. The game will continue without audio."));
}

} // namespace
