/*
 * Drives texts from Lua and reads the results back through Eval. The scripts keep their objects in
 * Lua globals, which link one RunLua call to the next, and an error collector shows which calls
 * failed. One test checks values and layout through the bindings, the other what happens to
 * handles whose characters are gone.
 */
#include "tests/application/LuaTestSupport.h"
#include "tests/render/TextTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using KavoTest::Eval;
using KavoTest::RunLua;

class TextLua : public KavoTest::TextFixture
{
protected:
    // Runs before the base fixture is torn down, so the texts go while it still exists. The first
    // collection runs the finalizers and the second frees what they left.
    ~TextLua() override { RunLua("text, character, characters = nil, nil, nil collectgarbage() collectgarbage()"); }

    KavoTest::LuaErrors errors;
};

TEST_F(TextLua, ScriptsCreateAndLayOutTexts)
{
    const std::string path = PutModel("Font=\"fonts/fixture\"");
    RunLua("text = CreateText('" + path + "')");
    RunLua("text:SetText('AB CD') text:SetBoxParams(Vector(40, 0))"
           "text:SetHorizontalAlignment(Text.ALIGN_LEFT) text:SetVerticalAlignment(Text.ALIGN_TOP)"
           "text:SetTracking(1) text:SetSpacing(2) text:SetOutlining(0, 0) text:SetIgnoreCustomModifiers(false)");
    EXPECT_EQ(Eval<std::string>("text:GetText()"), "AB CD");
    EXPECT_EQ(Eval<int>("text:GetRowsCount()"), 2);
    EXPECT_EQ(Eval<int>("text:GetCharacterCount()"), 5);
    EXPECT_EQ(Eval<int>("#text:GetCharacters()"), 5);
    // With tracking each character takes 11. "AB " takes 33 of the 40, and "CD" would bring it to
    // 55, so it wraps; the space stays on the first row.
    EXPECT_EQ(Eval<float>("text:GetTextSize().x"), 33.0f);
    EXPECT_EQ(Eval<float>("text:GetBoxParams().x"), 40.0f);
    EXPECT_EQ(Eval<float>("text:GetTracking() + text:GetSpacing()"), 3.0f);
    EXPECT_EQ(Eval<int>("text:GetHorizontalAlignment() * 10 + text:GetVerticalAlignment()"), 0);
    // Each constant gets its own decimal digit: 1 + 2 * 10 + 1 * 100 + 2 * 1000 = 2121.
    EXPECT_EQ(Eval<int>("Text.ALIGN_RIGHT + Text.ALIGN_CENTER * 10 + Text.ALIGN_MIDDLE * 100 + "
                        "Text.ALIGN_BOTTOM * 1000"),
              2121);
    RunLua("text:SetColor(Color(255, 16, 32, 48)) text:SetAlphaBlendMode(Sprite.ALPHA_ADD)"
           "text:SetColorBlendMode(Sprite.COLOR_ADD) text:SetFont('fonts/fixture')");
    // The arguments of Color are alpha, red, green and blue: 16, 32 and 48 are 0x10, 0x20 and
    // 0x30.
    EXPECT_EQ(Eval<std::uint32_t>("text:GetColor():GetHardwareColor()"), 0xFF102030u);
    EXPECT_EQ(Eval<int>("text:GetAlphaBlendMode() * 10 + text:GetColorBlendMode()"), 11);
    EXPECT_TRUE(Eval<bool>("GetSize(text).x >= 0 and GetGlobalSize(text).x >= 0 and "
                           "GetSizeWithChildren(text).x >= 0 and GetGlobalSizeWithChildren(text).x >= 0"));
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

// A handle to a character raises a Lua error once the next layout has taken the character away.
TEST_F(TextLua, CharacterHandlesDoNotOutliveTheirCharacters)
{
    const std::string path = PutModel("Font=\"fonts/fixture\" Text=\"AB\"");
    // GetCharacter counts from 0 and yields the "B" here, while the Lua table counts from 1, so
    // characters[1] is the "A".
    RunLua("text = CreateText('" + path + "') character = text:GetCharacter(1) characters = text:GetCharacters()");
    EXPECT_TRUE(Eval<bool>("text:GetCharacter(2) == nil"));
    EXPECT_TRUE(Eval<bool>("character:GetSprite() ~= nil"));
    RunLua("text:SetText('C') collectgarbage() collectgarbage()");
    // Each of these two calls has to raise an error of its own rather than reach a sprite that is
    // gone.
    RunLua("character:GetSprite()");
    RunLua("characters[1]:GetSprite()");
    ASSERT_EQ(errors.Count(), 2u);
    // Either wording will do, as the handle may find its component detached or already destroyed.
    EXPECT_TRUE(errors.Mentions(0, "not attached") || errors.Mentions(0, "destroyed")) << errors.Line(0);
}

} // namespace
