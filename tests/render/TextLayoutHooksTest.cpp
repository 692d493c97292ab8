#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/Script.h"
#include "tests/application/LuaTestSupport.h"
#include "tests/render/TextTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A layout runs hooks: the detach handlers of the characters it takes away and the child controller
// of the text for those it attaches. Whatever they set on the text, it ends with one layout, of
// what was set last, as a layout made after them would be.

namespace
{

using Kavo::Text;
using KavoTest::RowsOf;
using KavoTest::RunLua;

// A child controller whose virtual attach handler runs a test's hook.
class AttachHook : public Kavo::Components::ChildControl
{
public:
    using ChildControl::ChildControl;
    std::function<void()> hook;

protected:
    void OnChildAttach(Kavo::Object&, bool&) override
    {
        if (hook)
            hook();
    }
};

// What a character shows, to compare a text with one laid out without hooks.
struct Shown
{
    KavoTest::Placed placed;
    bool enabled;
    Kavo::Sprite::AlphaBlendMode alphaBlend;

    bool operator==(const Shown& other) const
    {
        return placed.code == other.placed.code && placed.corner == other.placed.corner &&
               placed.color == other.placed.color && enabled == other.enabled &&
               alphaBlend == other.alphaBlend;
    }
};

std::vector<Shown> ShownCharacters(const Text& text)
{
    std::vector<Shown> shown;
    const std::vector<KavoTest::Placed> placed = KavoTest::PlacedCharacters(text);
    const Text::Characters characters = text.GetCharacters();
    for (std::size_t i = 0; i < placed.size(); ++i)
        shown.push_back(
            {placed[i], characters[i]->enabled.Get(), characters[i]->GetSprite()->GetAlphaBlendMode()});
    return shown;
}

class TextLayoutHooksTest : public KavoTest::TextFixture
{
protected:
    ~TextLayoutHooksTest() override { RunLua("text, handler = nil, nil collectgarbage() collectgarbage()"); }

    // The hook runs once, from where the kind says, while the text is laid out for its next text.
    enum class Hook
    {
        DetachCpp,
        DetachLua,
        ChildAttachCpp,
        ChildAttachLua,
        ChildDetachLua,
    };
    static const char* NameOf(Hook hook)
    {
        static const char* const names[] = {"OnDetach from C++", "SetOnDetach from Lua",
                                            "OnChildAttach from C++", "OnChildAttach from Lua",
                                            "OnChildDetach from Lua"};
        return names[static_cast<int>(hook)];
    }
    static bool IsLua(Hook hook)
    {
        return hook == Hook::DetachLua || hook == Hook::ChildAttachLua || hook == Hook::ChildDetachLua;
    }

    // A text that shows "Q", its hook set: the C++ hooks run `change`, the Lua ones `luaChange`.
    TextPtr HookedText(Hook hook, const std::function<void(Text&)>& change, const std::string& luaChange)
    {
        TextPtr text = MakeFixtureText(L"Q");
        Text* raw = text.get();
        auto once = std::make_shared<bool>(false);
        const std::function<void()> runOnce = [raw, once, change]
        {
            if (*once)
                return;
            *once = true;
            change(*raw);
        };
        luabind::globals(KavoTest::Lua())["text"] = Kavo::ObjectPtr(text);
        RunLua("done = false function Change() if not done then done = true " + luaChange + " end end");
        switch (hook)
        {
        case Hook::DetachCpp:
            text->GetChildren()->front()->SetOnDetach(runOnce);
            break;
        case Hook::DetachLua:
            RunLua("text:GetCharacter(0):GetObject():SetOnDetach(Change)");
            break;
        case Hook::ChildAttachCpp:
            text->AddComponent<AttachHook>("ChildControl")->hook = runOnce;
            break;
        case Hook::ChildAttachLua:
            GiveController(*text, "OnChildAttach = function(self, child) Change() return false end");
            break;
        case Hook::ChildDetachLua:
            GiveController(*text, "OnChildDetach = function(self, child) Change() return false end");
            break;
        }
        return text;
    }

    // A ChildControl and a script whose handler table has the fields.
    static void GiveController(Text& text, const std::string& fields)
    {
        text.AddComponent<Kavo::Components::ChildControl>("ChildControl");
        RunLua("handler = { " + fields + " }");
        auto* script = text.AddComponent<Kavo::Components::Script>("Script");
        script->SetHandler(luabind::object(luabind::globals(KavoTest::Lua())["handler"]));
        text.InitScript();
    }

    static constexpr Hook AllHooks[] = {Hook::DetachCpp, Hook::DetachLua, Hook::ChildAttachCpp,
                                        Hook::ChildAttachLua, Hook::ChildDetachLua};
    KavoTest::LuaErrors errors;
};

constexpr TextLayoutHooksTest::Hook TextLayoutHooksTest::AllHooks[];

// The case of the report: laid out for "AB", the text is set to "XY" by the hook and showed "XYAB".
TEST_F(TextLayoutHooksTest, ATextSetFromItsOwnLayoutEndsWithOneLayoutOfTheLastText)
{
    for (const Hook hook : AllHooks)
    {
        SCOPED_TRACE(NameOf(hook));
        TextPtr text = HookedText(
            hook, [](Text& t) { t.SetText("XY"); }, "text:SetText('XY')");
        text->SetText("AB");
        EXPECT_EQ(text->GetText(), "XY");
        EXPECT_EQ(RowsOf(*text), std::vector<std::wstring>{L"XY"});
        EXPECT_EQ(text->GetCharacterCount(), 2u);
        EXPECT_EQ(text->GetChildren()->size(), 2u);
        EXPECT_EQ(log.ErrorCount(), 0u) << log.Rows().front().message;
        EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    }
}

// At the bound the two layouts held twice MaxCharacters characters.
TEST_F(TextLayoutHooksTest, ATextSetFromItsOwnLayoutStaysWithinTheBound)
{
    const std::string first(Text::MaxCharacters, 'A');
    const std::string last(Text::MaxCharacters, 'B');
    for (const Hook hook : {Hook::DetachCpp, Hook::ChildAttachLua})
    {
        SCOPED_TRACE(NameOf(hook));
        TextPtr text = HookedText(
            hook, [&](Text& t) { t.SetText(last); },
            "text:SetText(string.rep('B', " + std::to_string(Text::MaxCharacters) + "))");
        text->SetText(first);
        EXPECT_EQ(text->GetText(), last);
        EXPECT_EQ(text->GetCharacterCount(), Text::MaxCharacters);
        EXPECT_EQ(text->GetChildren()->size(), Text::MaxCharacters);
        EXPECT_EQ(RowsOf(*text), std::vector<std::wstring>{std::wstring(Text::MaxCharacters, L'B')});
    }
}

// Every setter that a hook may call: the text ends as if the call came after the layout.
TEST_F(TextLayoutHooksTest, SettersCalledFromTheLayoutApplyToItsResult)
{
    const struct
    {
        const char* what;
        std::function<void(Text&)> change;
        const char* lua;
    } cases[] = {
        {"text", [](Text& t) { t.SetText("C D"); }, "text:SetText('C D')"},
        {"font", [](Text& t) { t.SetFont("fonts/nospace"); }, "text:SetFont('fonts/nospace')"},
        {"box", [](Text& t) { t.SetBoxParams(Kavo::Vector(15, 0)); }, "text:SetBoxParams(Vector(15, 0))"},
        {"tracking", [](Text& t) { t.SetTracking(3); }, "text:SetTracking(3)"},
        {"spacing and a box",
         [](Text& t)
         {
             t.SetSpacing(7);
             t.SetBoxParams(Kavo::Vector(15, 0));
         },
         "text:SetSpacing(7) text:SetBoxParams(Vector(15, 0))"},
        {"outlining", [](Text& t) { t.SetOutlining(1, 2); }, "text:SetOutlining(1, 2)"},
        {"alignment", [](Text& t) { t.SetHorizontalAlignment(Text::ALIGN_RIGHT); },
         "text:SetHorizontalAlignment(Text.ALIGN_RIGHT)"},
        {"mark-up ignored, then the text",
         [](Text& t)
         {
             t.SetIgnoreCustomModifiers(true);
             t.SetText("[x]");
         },
         "text:SetIgnoreCustomModifiers(true) text:SetText('[x]')"},
        {"colour", [](Text& t) { t.SetColor(Kavo::Color(0xFF102030u)); },
         "text:SetColor(Color(255, 16, 32, 48))"},
        {"colour, then a text with mark-up",
         [](Text& t)
         {
             t.SetColor(Kavo::Color(0xFF102030u));
             t.SetText("[custom color=0xFF0000FF]C[/custom] D");
         },
         "text:SetColor(Color(255, 16, 32, 48)) text:SetText('[custom color=0xFF0000FF]C[/custom] D')"},
        {"a text with mark-up, then colour",
         [](Text& t)
         {
             t.SetText("[custom color=0xFF0000FF]C[/custom] D");
             t.SetColor(Kavo::Color(0xFF102030u));
         },
         "text:SetText('[custom color=0xFF0000FF]C[/custom] D') text:SetColor(Color(255, 16, 32, 48))"},
        // Scripts do not switch characters off as a whole.
        {"switched off", [](Text& t) { t.SetCharactersEnabled(false); }, nullptr},
        {"blend mode", [](Text& t) { t.SetAlphaBlendMode(Kavo::Sprite::ALPHA_ADD); },
         "text:SetAlphaBlendMode(Sprite.ALPHA_ADD)"},
    };
    const std::wstring laidOut = L"[custom color=0xFF00FF00]A[/custom] B";
    for (const auto& c : cases)
        for (const Hook hook : AllHooks)
        {
            if (!c.lua && IsLua(hook))
                continue;
            SCOPED_TRACE(std::string(c.what) + ", " + NameOf(hook));
            TextPtr expected = MakeFixtureText(laidOut);
            c.change(*expected);
            TextPtr text = HookedText(hook, c.change, c.lua ? c.lua : "");
            text->SetWideText(laidOut);
            EXPECT_EQ(text->GetWideText(), expected->GetWideText());
            EXPECT_EQ(ShownCharacters(*text), ShownCharacters(*expected));
            EXPECT_EQ(text->GetRowsCount(), expected->GetRowsCount());
            EXPECT_EQ(text->GetTextSize(), expected->GetTextSize());
            EXPECT_EQ(text->GetChildren()->size(), text->GetCharacterCount());
            EXPECT_EQ(errors.Count(), 0u) << errors.Line();
        }
}

// A hook that sets the text at every attach: the same text settles at once, ever new texts stop
// after MaxLayoutPasses passes with one error row; either way one layout stays.
TEST_F(TextLayoutHooksTest, HooksThatSetTheTextAtEveryLayoutStopAtTheBoundOfPasses)
{
    const struct
    {
        const char* what;
        const char* handler;
        std::size_t errorRows;
        int passes;
    } cases[] = {
        {"the same text", "text:SetText('XY')", 0, 2},
        // At the first character of each pass, the text other than the one being laid out.
        {"a new text each time",
         "if text:GetCharacterCount() == 0 then text:SetText(text:GetText() == 'XY' and 'ZW' or 'XY') end", 1,
         Text::MaxLayoutPasses},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TextPtr text = MakeFixtureText(L"Q");
        luabind::globals(KavoTest::Lua())["text"] = Kavo::ObjectPtr(text);
        RunLua("attaches = 0");
        GiveController(*text, std::string("OnChildAttach = function(self, child) attaches = attaches + 1 ") +
                                  c.handler + " return false end");
        KavoTest::LogCapture passLog;
        text->SetText("AB");
        EXPECT_EQ(passLog.ErrorCount(), c.errorRows);
        // Each pass attaches its two characters.
        EXPECT_EQ(KavoTest::Eval<int>("attaches"), 2 * c.passes);
        EXPECT_EQ(text->GetChildren()->size(), 2u);
        EXPECT_EQ(text->GetCharacterCount(), 2u);
        RunLua("text = nil handler = nil");
        text->RemoveComponent("Script");
    }
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

} // namespace
