/*
 * Checks, on the mounted test data, that a running GameBase hands out one shared font per path and
 * empties its cache at shut-down.
 */
#include "GameTestSupport.h"

#include "Kavo/application/GameBase.h"
#include "Kavo/render/IFont.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Storage.h"
#include "tests/render/TextureTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using FontServices = KavoTest::TextureServicesFixture;

// Texts share the game's fonts by path; a language change loads them again; shut-down lets them go.
TEST_F(FontServices, TheGameBaseSharesFontsByPathUntilShutDown)
{
    MountData();
    KavoTest::FakeGameHost host;
    Kavo::GameBase game;
    game.SetHost(&host);
    game.Init();
    Kavo::IGame& asGame = game;
    const std::shared_ptr<Kavo::IFont> font = asGame.GetFont("fonts/layout");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(asGame.GetFont("fonts/layout"), font);
    EXPECT_NE(asGame.GetFont("fonts/test"), font);
    EXPECT_EQ(font->GetLineHeight(), 50.0f);
    asGame.ReloadFonts();
    // The pointer taken before the reload still gives a loaded font, so texts need not fetch
    // theirs again.
    EXPECT_EQ(font->GetLineHeight(), 50.0f);
    EXPECT_EQ(game.GetFontCache().GetSize(), 2u);
    game.Shutdown();
    // Counts the cache's entries: `font` is still held here, yet the cache has let go of it.
    EXPECT_EQ(game.GetFontCache().GetSize(), 0u);
}

} // namespace
