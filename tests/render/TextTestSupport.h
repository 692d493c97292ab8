#pragma once

#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/IFont.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/render/Text.h"
#include "Kavo/resources/ModelManager.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/resources/RecordingPackage.h"
#include "tests/support/FixtureFont.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace KavoTest
{

// One laid-out character: its code, the top-left corner of its cell (pen plus offsets) and colour.
struct Placed
{
    wchar_t code;
    Kavo::Vector corner;
    std::uint32_t color;
};

inline std::vector<Placed> PlacedCharacters(const Kavo::Text& text)
{
    std::vector<Placed> placed;
    for (Kavo::Components::Sprite* component : text.GetCharacters())
    {
        const Kavo::Sprite& sprite = *component->GetSprite();
        const Kavo::Vector centre = component->GetObject().GetTransform()->GetPosition();
        placed.push_back({static_cast<wchar_t>(sprite.GetTextureRect().position.x), centre - sprite.GetSize(),
                          sprite.GetColor(0)});
    }
    return placed;
}

// The rows of a text laid out from the top (ALIGN_TOP) as the codes on each row.
inline std::vector<std::wstring> RowsOf(const Kavo::Text& text)
{
    std::vector<std::wstring> rows(text.GetRowsCount());
    const float step = text.GetFont()->GetLineHeight() + text.GetSpacing();
    for (const Placed& character : PlacedCharacters(text))
    {
        const std::size_t row = static_cast<std::size_t>(std::lround(character.corner.y / step));
        if (row < rows.size())
            rows[row].push_back(character.code);
        else
            ADD_FAILURE() << "a character below the last row";
    }
    return rows;
}

// Texts made from models of a memory package, with the fonts of a test game: "fonts/fixture"
// (FixtureFont), "fonts/nospace" (FixtureFont without a space) and the fonts of tests/data.
class TextFixture : public TextureServicesFixture
{
protected:
    using TextPtr = boost::shared_ptr<Kavo::Text>;

    TextFixture()
    {
        MountData();
        storage.MovePackage(models, 0);
        Kavo::GetDataServices().modelManager = &modelManager;
        game.fonts.Insert("fonts/fixture", std::make_shared<FixtureFont>());
        game.fonts.Insert("fonts/nospace", std::make_shared<FixtureFont>(false));
    }
    ~TextFixture() override { Kavo::GetDataServices().modelManager = nullptr; }

    // A new model of the given attributes for every text.
    std::string PutModel(const std::string& attributes)
    {
        const std::string path = "Texts/T" + std::to_string(++modelCount);
        models->Put(path + ".xml", "<Model TYPE=\"Kavo::Text\" " + attributes + "/>");
        return path;
    }
    TextPtr MakeText(const std::string& attributes) { return Kavo::CreateObject<Kavo::Text>(PutModel(attributes)); }
    // Left and top aligned in the fixture font.
    TextPtr MakeFixtureText(const std::wstring& content, float boxWidth = 0)
    {
        TextPtr text = MakeText("Font=\"fonts/fixture\" HorizontalAlignment=\"0\" VerticalAlignment=\"0\"");
        text->SetBoxParams(Kavo::Vector(boxWidth, 0));
        text->SetWideText(content);
        return text;
    }

    boost::shared_ptr<RecordingPackage> models = boost::make_shared<RecordingPackage>();
    Kavo::ModelManager modelManager;
    TestGame game;
    LogCapture log;
    int modelCount = 0;
};

} // namespace KavoTest
