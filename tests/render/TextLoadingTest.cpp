/*
 * Checks how a text gets its state from the keys of a model and writes it back. Creating a text
 * pulls its keys and lays it out; PushData stores the changed settings in the same model, from
 * which another text can be created. Further tests cover creation through the object factory, a
 * second pull on a living text, and the font cache that hands out shared fonts by path.
 */
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/Font.h"
#include "Kavo/render/FontCache.h"
#include "Kavo/resources/Model.h"
#include "tests/render/TextTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using Kavo::Text;
using Kavo::Vector;
using TextLoadingTest = KavoTest::TextFixture;

// Sets the keys to values that mostly differ from the defaults, so that a key that is not read
// shows up. Alignments are stored as the numbers of their enumerations: 0 is left and 2 is bottom.
TEST_F(TextLoadingTest, ModelKeysSetTheTextUp)
{
    TextPtr text = MakeText("Width=\"100\" Height=\"40\" Tracking=\"2\" Spacing=\"3\" RowsOutlined=\"1\" "
                            "SpacesForOutlining=\"2\" HorizontalAlignment=\"0\" VerticalAlignment=\"2\" "
                            "Font=\"fonts/layout\" Alias=\"Greeting\" Text=\"H\xC3\xA9\" Color=\"0xFF112233\"");
    EXPECT_EQ(text->GetBoxParams(), Vector(100, 40));
    EXPECT_EQ(text->GetTracking(), 2);
    EXPECT_EQ(text->GetSpacing(), 3);
    EXPECT_EQ(text->GetRowsOutlined(), 1u);
    EXPECT_EQ(text->GetSpacesForOutlining(), 2);
    EXPECT_EQ(text->GetHorizontalAlignment(), Text::ALIGN_LEFT);
    EXPECT_EQ(text->GetVerticalAlignment(), Text::ALIGN_BOTTOM);
    EXPECT_EQ(text->GetFontName(), "fonts/layout");
    // The pointers are compared, not just the names: the text must use the font shared through the
    // game's cache.
    EXPECT_EQ(text->GetFont(), game.fonts.Get("fonts/layout").get());
    // "Text" wins over "Alias"; the layout font has no "é".
    EXPECT_EQ(text->GetWideText(), L"H\u00E9");
    EXPECT_EQ(text->GetText(), "H\xC3\xA9");
    EXPECT_EQ(text->GetColor(), Kavo::Color(0xFF112233u));
    EXPECT_EQ(text->GetCharacterCount(), 3u); // two outlining spaces and "H"
    // Index 2 is the "H", behind the two outlining spaces, which do not take the text's colour.
    EXPECT_EQ(text->GetCharacter(2)->GetSprite()->GetColor(0), 0xFF112233u);
    // Each of the three characters takes its advance of 10 and the tracking of 2, and the "é" adds
    // no width. A single row has no spacing, so Spacing="3" does not show in the height.
    EXPECT_EQ(text->GetTextSize(), Vector(3 * (10 + 2), 50));
}

TEST_F(TextLoadingTest, WithoutKeysATextIsEmptyInTheSystemFont)
{
    TextPtr text = MakeText("");
    EXPECT_EQ(text->GetFontName(), "Fonts/system");
    EXPECT_EQ(text->GetFont(), game.fonts.Get("Fonts/system").get());
    EXPECT_EQ(text->GetWideText(), L"");
    EXPECT_EQ(text->GetHorizontalAlignment(), Text::ALIGN_CENTER);
    EXPECT_EQ(text->GetVerticalAlignment(), Text::ALIGN_MIDDLE);
    EXPECT_EQ(text->GetColor(), Kavo::Color(0xFFFFFFFFu));
    EXPECT_EQ(text->GetRowsCount(), 1u);
    EXPECT_EQ(text->GetCharacterCount(), 0u);
}

TEST_F(TextLoadingTest, AnAliasShowsItsLocalizedTextOrItsKey)
{
    // Nothing is registered for this key here, so the text shows the key itself behind a "#".
    EXPECT_EQ(MakeText("Alias=\"Greeting\"")->GetWideText(), L"#Greeting");
    EXPECT_EQ(MakeText("Alias=\"\" Text=\"x\"")->GetWideText(), L"x");
}

TEST_F(TextLoadingTest, PushDataWritesChangedKeysOnly)
{
    TextPtr text = MakeText("Text=\"A\"");
    text->PushData();
    Kavo::Model& model = text->GetModel();
    // These settings still have their defaults, and such a key is not added to the model.
    for (const char* key : {"Width", "Height", "Tracking", "Spacing", "RowsOutlined", "SpacesForOutlining",
                            "HorizontalAlignment", "VerticalAlignment", "Color"})
        EXPECT_FALSE(model.Has(key)) << key;
    // The default font keeps its key: the written default is "system".
    EXPECT_EQ(model.GetData().Get("Font"), "Fonts/system");
    // Text and alias are not written back.
    EXPECT_EQ(model.GetData().Get("Text"), "A");

    // Each value from here on differs from its default, so that PushData has a reason to write it.
    // ALIGN_TOP is such a change although its number is 0, because the default is the middle.
    text->SetBoxParams(Vector(100, 40));
    text->SetTracking(1.5f);
    text->SetSpacing(-2);
    text->SetOutlining(3, 4);
    text->SetHorizontalAlignment(Text::ALIGN_RIGHT);
    text->SetVerticalAlignment(Text::ALIGN_TOP);
    text->SetFont("fonts/layout");
    text->SetColor(Kavo::Color(0xFF112233u));
    text->SetText("B");
    text->PushData();
    const Kavo::DataStorage& data = model.GetData();
    EXPECT_EQ(data.Get("Width"), "100");
    EXPECT_EQ(data.Get("Height"), "40");
    EXPECT_EQ(data.Get("Tracking"), "1.5");
    EXPECT_EQ(data.Get("Spacing"), "-2");
    EXPECT_EQ(data.Get("RowsOutlined"), "3");
    EXPECT_EQ(data.Get("SpacesForOutlining"), "4");
    EXPECT_EQ(data.Get("HorizontalAlignment"), "1");
    EXPECT_EQ(data.Get("VerticalAlignment"), "0");
    EXPECT_EQ(data.Get("Font"), "fonts/layout");
    // The colour is stored as a decimal number: 0xFF112233 is 4278190080 + 1122867 = 4279312947.
    EXPECT_EQ(data.Get("Color"), "4279312947");
    // SetText("B") changed the text object, but the model keeps the text it was loaded with.
    EXPECT_EQ(data.Get("Text"), "A");

    // Read back by a text of the same model.
    TextPtr again = Kavo::CreateObject<Text>(model.GetPath());
    EXPECT_EQ(again->GetColor(), Kavo::Color(0xFF112233u));
    EXPECT_EQ(again->GetTracking(), 1.5f);
    EXPECT_EQ(again->GetFontName(), "fonts/layout");
}

TEST_F(TextLoadingTest, TheFactoryMakesTextsByTypeName)
{
    Kavo::ObjectFactory factory;
    // The factory is set globally but lives in this function, so the pointer has to be reset
    // before the function ends.
    Kavo::SetObjectFactory(&factory);
    Kavo::RegisterObjectTypes(factory);
    Kavo::ObjectPtr object = Kavo::CreateObject(PutModel("Font=\"fonts/fixture\" Text=\"AB\""));
    // Reset before the assertion below, which leaves the function when it fails and would
    // otherwise leave a dangling pointer behind.
    Kavo::SetObjectFactory(nullptr);
    auto* text = dynamic_cast<Text*>(object.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetCharacterCount(), 2u);
}

// Loading again with the object's keys keeps one set of characters.
TEST_F(TextLoadingTest, PullingDataAgainReplacesTheCharacters)
{
    TextPtr text = MakeText("Font=\"fonts/fixture\" Text=\"AB\"");
    // Changes the stored data alone; the text keeps its two characters until PullData reads the
    // key.
    text->GetModel().GetData().Set("Text", std::string("CDE"));
    text->PullData(true);
    EXPECT_EQ(text->GetCharacterCount(), 3u);
    // Characters left over from the first load would make this 2 + 3 = 5.
    EXPECT_EQ(text->GetChildren()->size(), 3u);
}

TEST_F(TextLoadingTest, TheFontCacheSharesFontsByPathAndReloadsThem)
{
    // A cache of its own, so that GetSize counts just the fonts requested in this test.
    Kavo::FontCache cache;
    models->Put("fonts/changing.fnt", "<font><common lineHeight=\"10\" pages=\"0\"/></font>");
    const Kavo::FontCache::FontPtr font = cache.Get("fonts/changing");
    EXPECT_EQ(cache.Get("fonts/changing"), font);
    EXPECT_NE(cache.Get("fonts/layout"), font);
    EXPECT_EQ(cache.GetSize(), 2u);
    // The line height comes out as twice the number in the descriptor: 10 gives 20 here, and 30
    // gives 60 after the reload.
    EXPECT_EQ(font->GetLineHeight(), 20.0f);
    // A missing descriptor is cached too, as an empty font.
    EXPECT_FALSE(cache.Get("fonts/missing")->HasCharacter(65));

    models->Put("fonts/changing.fnt", "<font><common lineHeight=\"30\" pages=\"0\"/></font>");
    // Reloading refills the existing font objects, so a pointer taken earlier sees the new values
    // and its holders need not ask the cache again.
    cache.ReloadAll();
    EXPECT_EQ(font->GetLineHeight(), 60.0f);
    EXPECT_EQ(cache.Get("fonts/layout")->GetLineHeight(), 50.0f);
    // Drops the cache's share of the fonts; one that is still held elsewhere lives on with its
    // data.
    cache.Clear();
    EXPECT_EQ(cache.GetSize(), 0u);
    EXPECT_EQ(font->GetLineHeight(), 60.0f); // still held here
}

} // namespace
