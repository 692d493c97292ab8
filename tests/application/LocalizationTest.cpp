/*
 * Loads text files from a mounted folder into Localization objects and looks words up by alias,
 * both from C++ and from Lua. A Localization is built for one language code, and each AddText call
 * merges another file into it, so the order of the calls decides which text wins. The files are
 * found through the storage pointer in the global data services, which the fixture sets before
 * each test and clears afterwards.
 */
#include "Kavo/application/Localization.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Storage.h"

#include "LuaTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Kavo;

namespace
{

// The texts folder of the fixtures mounted as the only package.
class LocalizationTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without its files.
        ASSERT_TRUE(storage.Mount(std::string(KAVO_TEST_DATA) + "/services/localization", true));
        GetDataServices().storage = &storage;
    }
    // The storage is a member of the fixture and dies with it, so the global pointer must not
    // outlive the test.
    void TearDown() override { GetDataServices().storage = nullptr; }

    Storage storage;
};

} // namespace

TEST_F(LocalizationTexts, ReadsTheTextsOfItsLanguageAndLaterFilesOverride)
{
    Localization english("en");
    english.AddText("Base/Text.xml");
    EXPECT_EQ(english.GetCode(), "en");
    // GetText gives the wide form of a text and GetWord the narrow one.
    EXPECT_EQ(english.GetText("TITLE"), L"Game");
    EXPECT_EQ(english.GetWord("PLAY"), "Play");
    EXPECT_EQ(english.GetWord("GREETING"), "Grüße – ☺");
    EXPECT_EQ(english.GetWord("OUTER"), "outer");
    EXPECT_FALSE(english.HasWord("INNER"));
    EXPECT_FALSE(english.HasWord("ONLY_DE"));

    // Merging works alias by alias: PLAY is replaced, while TITLE keeps its text from the first
    // file.
    english.AddText("Override/Text.xml");
    EXPECT_EQ(english.GetWord("PLAY"), "Start");
    EXPECT_EQ(english.GetWord("TITLE"), "Game");

    Localization german("de");
    german.AddText("Base/Text.xml");
    german.AddText("Override/Text.xml");
    EXPECT_EQ(german.GetWord("PLAY"), "Spielen");
    EXPECT_EQ(german.GetWord("ONLY_DE"), "Nur Deutsch");
}

TEST_F(LocalizationTexts, MissingAliasGivesHashAndAliasAndLogsEveryRequest)
{
    Localization english("en");
    english.AddText("Base/Text.xml");
    // The capture starts after loading, so it counts only what the look-ups below report.
    KavoTest::LogCapture log;
    EXPECT_FALSE(english.HasWord("ONLY_DE"));
    // Asking with HasWord is silent; only fetching a missing text counts as an error.
    EXPECT_EQ(log.ErrorCount(), 0u);
    EXPECT_EQ(english.GetWord("ONLY_DE"), "#ONLY_DE");
    EXPECT_EQ(english.GetText("ONLY_DE"), L"#ONLY_DE");
    // One error for each of the two requests: a missing alias is not remembered as already
    // reported.
    EXPECT_EQ(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("Localization not found for 'ONLY_DE'"));
    // The fallback text is only returned, never stored as a word.
    EXPECT_FALSE(english.HasWord("ONLY_DE"));
}

TEST_F(LocalizationTexts, MissingOrMalformedFileIsReportedAndAddsNothing)
{
    for (const char* path : {"Missing/Text.xml", "Broken.xml"})
    {
        // A new object and a new capture for each path keep the expected count at exactly one
        // error.
        Localization english("en");
        KavoTest::LogCapture log;
        english.AddText(path);
        EXPECT_EQ(log.ErrorCount(), 1u) << path;
        EXPECT_TRUE(log.Contains(path)) << path;
        EXPECT_FALSE(english.HasWord("TITLE")) << path;
    }
}

TEST_F(LocalizationTexts, ScriptsReadWordsThroughTheLuaClass)
{
    Localization english("en");
    english.AddText("Base/Text.xml");
    // Lua gets a plain pointer to a local variable and does not own it.
    luabind::globals(KavoTest::Lua())["texts"] = &english;
    KavoTest::RunLua("texts:AddText('Override/Text.xml')");
    EXPECT_EQ(KavoTest::Eval<std::string>("texts:GetWord('PLAY')"), "Start");
    EXPECT_EQ(KavoTest::Eval<std::string>("texts:GetWord('GREETING')"), "Grüße – ☺");
    EXPECT_EQ(KavoTest::Eval<std::string>("texts:GetCode()"), "en");
    EXPECT_FALSE(KavoTest::Eval<bool>("texts:HasWord('ONLY_DE')"));
    // The global must go before the local object does, or the Lua state would keep a pointer to a
    // destroyed object.
    KavoTest::RunLua("texts = nil");
}
