/*
 * Makes Text usable from Lua scripts through luabind. Wrappers turn script numbers into alignments
 * and blend modes, keep negative numbers out of unsigned parameters and return copies of what Text
 * hands out by reference. Scripts share ownership of a text through a counted pointer, so they get
 * one from CreateText and not from a constructor. BindText registers all of this.
 */
#include "Kavo/application/Color.h"
#include "Kavo/application/LuaConstruction.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/Text.h"

namespace Kavo
{

namespace
{

using TextPtr = boost::shared_ptr<Text>;

// A copy, so the script's colour stays as it was read when the text is recoloured later.
Color GetColor(const Text& text) { return text.GetColor(); }
// Scripts pass the Sprite constants here, for example Sprite.ALPHA_ADD (1).
void SetAlphaBlendMode(Text& text, int mode) { text.SetAlphaBlendMode(static_cast<Sprite::AlphaBlendMode>(mode)); }
int GetAlphaBlendMode(const Text& text) { return text.GetAlphaBlendMode(); }
void SetColorBlendMode(Text& text, int mode) { text.SetColorBlendMode(static_cast<Sprite::ColorBlendMode>(mode)); }
int GetColorBlendMode(const Text& text) { return text.GetColorBlendMode(); }
void SetHorizontalAlignment(Text& text, int alignment)
{
    text.SetHorizontalAlignment(static_cast<Text::HorizontalAlignment>(alignment));
}
int GetHorizontalAlignment(const Text& text) { return text.GetHorizontalAlignment(); }
void SetVerticalAlignment(Text& text, int alignment)
{
    text.SetVerticalAlignment(static_cast<Text::VerticalAlignment>(alignment));
}
int GetVerticalAlignment(const Text& text) { return text.GetVerticalAlignment(); }
void SetBoxParams(Text& text, const Vector& box) { text.SetBoxParams(box); }
Vector GetBoxParams(const Text& text) { return text.GetBoxParams(); }
// Also a copy: the text's own value changes with its next layout, the script's does not.
Vector GetTextSize(const Text& text) { return text.GetTextSize(); }
void SetOutlining(Text& text, int rows, int spaces)
{
    // A plain cast would turn -1 into 4294967295 and so outline every row; a negative count means
    // none instead.
    text.SetOutlining(rows < 0 ? 0u : static_cast<std::uint32_t>(rows), spaces);
}
Components::Sprite* GetCharacter(const Text& text, int index)
{
    // A negative index becomes the character count, the first index out of range. With 5
    // characters, -1 asks for 5, and Text writes its error row and returns null. Valid indices
    // start at 0 here, unlike the table from GetCharacters.
    return text.GetCharacter(index < 0 ? text.GetCharacterCount() : static_cast<std::uint32_t>(index));
}

// A table of handles, 1-based: a handle raises a Lua error once its character is gone.
luabind::object GetCharacters(const Text& text, lua_State* L)
{
    luabind::object table = luabind::newtable(L);
    // Lua tables start at 1, so entry 1 is GetCharacter(0) as long as no earlier character lost
    // its sprite component. Keys follow the returned list and leave no gaps.
    int key = 1;
    for (Components::Sprite* character : text.GetCharacters())
        table[key++] = character;
    return table;
}

TextPtr CreateText(const std::string& modelPath) { return CreateObject<Text>(modelPath); }

// The object-size helpers for texts.
ObjectPtr SelfOf(Text& text) { return text.LockSelf(); }
// The shared size helpers take a counted object pointer while luabind hands over a Text reference,
// so SelfOf gets the pointer from the text itself.
Vector GetSizeOfText(Text& text) { return GetSize(SelfOf(text)); }
Vector GetGlobalSizeOfText(Text& text) { return GetGlobalSize(SelfOf(text)); }
Vector GetSizeWithChildrenOfText(Text& text) { return GetSizeWithChildren(SelfOf(text)); }
Vector GetGlobalSizeWithChildrenOfText(Text& text) { return GetGlobalSizeWithChildren(SelfOf(text)); }

} // namespace

void BindText()
{
    static bool done = false;
    // Object must be registered first, as it is named below as the base class. Without a Lua state
    // nothing is bound.
    lua_State* L = BeginBinder(done, {"Object"});
    if (!L)
        return;
    using namespace luabind;
    // TextPtr as holder type makes Lua keep counted pointers, so a text lives while either side
    // holds it. The two alignment sets reuse the same numbers in different orders: ALIGN_CENTER is
    // 2 and ALIGN_MIDDLE is 1, so ALIGN_CENTER given to SetVerticalAlignment would mean
    // ALIGN_BOTTOM.
    module(L)[
        class_<Text, Object, TextPtr>("Text")
            .enum_("constants")[
                value("ALIGN_LEFT", Text::ALIGN_LEFT), value("ALIGN_RIGHT", Text::ALIGN_RIGHT),
                value("ALIGN_CENTER", Text::ALIGN_CENTER), value("ALIGN_TOP", Text::ALIGN_TOP),
                value("ALIGN_MIDDLE", Text::ALIGN_MIDDLE), value("ALIGN_BOTTOM", Text::ALIGN_BOTTOM)
            ]
            .def("SetText", &Text::SetText)
            .def("GetText", &Text::GetText)
            .def("SetFont", &Text::SetFont)
            .def("SetColor", &Text::SetColor)
            .def("GetColor", &GetColor)
            .def("SetAlphaBlendMode", &SetAlphaBlendMode)
            .def("GetAlphaBlendMode", &GetAlphaBlendMode)
            .def("SetColorBlendMode", &SetColorBlendMode)
            .def("GetColorBlendMode", &GetColorBlendMode)
            .def("SetHorizontalAlignment", &SetHorizontalAlignment)
            .def("GetHorizontalAlignment", &GetHorizontalAlignment)
            .def("SetVerticalAlignment", &SetVerticalAlignment)
            .def("GetVerticalAlignment", &GetVerticalAlignment)
            .def("SetBoxParams", &SetBoxParams)
            .def("GetBoxParams", &GetBoxParams)
            .def("SetTracking", &Text::SetTracking)
            .def("GetTracking", &Text::GetTracking)
            .def("SetSpacing", &Text::SetSpacing)
            .def("GetSpacing", &Text::GetSpacing)
            .def("SetOutlining", &SetOutlining)
            .def("SetIgnoreCustomModifiers", &Text::SetIgnoreCustomModifiers)
            .def("GetTextSize", &GetTextSize)
            .def("GetRowsCount", &Text::GetRowsCount)
            .def("GetCharacterCount", &Text::GetCharacterCount)
            .def("GetCharacters", &GetCharacters)
            .def("GetCharacter", &GetCharacter),
        def("CreateText", &CreateText),
        def("GetSize", &GetSizeOfText),
        def("GetGlobalSize", &GetGlobalSizeOfText),
        def("GetSizeWithChildren", &GetSizeWithChildrenOfText),
        def("GetGlobalSizeWithChildren", &GetGlobalSizeWithChildrenOfText)
    ];
    // Comes after the registration because it concerns the class just registered. The message
    // points a script that tries to construct a Text directly to CreateText.
    RefuseLuaConstruction(L, typeid(Text), "use CreateText(modelPath)");
}

} // namespace Kavo
