/*
 * Keeps the string, font and layout settings of a text object and brings its character objects in
 * line with them. Values come from the model's keys or from setters. A change that can move
 * characters is stored first and then followed by Layout, which builds the characters anew; a
 * change of colour, blending or visibility goes to the existing sprites through ChangeCharacters.
 * While a layout is running such a change is held instead, and ApplyChangesHeldByLayout hands it
 * to the characters afterwards.
 */
#include "Kavo/render/Text.h"

#include "Kavo/application/Application.h"
#include "Kavo/application/IGame.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/render/IFont.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{

namespace
{

// What PushData compares the font name with, so the default font keeps its key.
const char* const PushedFontDefault = "system";

} // namespace

Text::Text(const std::string& modelPath) : Object(modelPath)
{
    // False skips Object's own keys in this pull; only the text's keys are read.
    PullData(false);
}

Text::~Text() = default;

bool Text::PullDataFrom(Model& model, bool flag)
{
    // Without the flag the answer is whether the model is a real one; with it, Object's answer
    // replaces that.
    bool bound = model.IsNotDefault();
    if (flag)
        bound = Object::PullDataFrom(model, flag);
    // Reading stores plain values and lays nothing out, so one layout after it covers all the keys
    // together.
    ReadKeys(model);
    Layout();
    return bound;
}

void Text::ReadKeys(Model& model)
{
    // These settings fall back to the given defaults when no model in the chain has the key, so a
    // second pull can reset what a setter changed. Font, Alias, Text and Color below are guarded
    // by Has and keep their present value instead.
    box = Vector(model.GetInheritedFloat("Width", 0), model.GetInheritedFloat("Height", 0));
    tracking = model.GetInheritedFloat("Tracking", 0);
    spacing = model.GetInheritedFloat("Spacing", 0);
    rowsOutlined = model.GetInheritedUnsigned("RowsOutlined", 0);
    spacesForOutlining = model.GetInheritedInt("SpacesForOutlining", 0);
    horizontalAlignment = static_cast<HorizontalAlignment>(model.GetInheritedInt("HorizontalAlignment", ALIGN_CENTER));
    verticalAlignment = static_cast<VerticalAlignment>(model.GetInheritedInt("VerticalAlignment", ALIGN_MIDDLE));
    if (model.Has("Font"))
        fontName = model.GetDataHolding("Font").Get("Font");
    // Outside the condition above, so a text without a Font key still gets the font of its current
    // name.
    FetchFont();
    if (model.Has("Alias"))
    {
        // Alias comes before Text, so when both keys exist the Text key decides. An empty alias
        // leaves the string alone, whereas an empty Text key clears it.
        const std::string alias = model.GetDataHolding("Alias").Get("Alias");
        if (!alias.empty())
            StoreText(Localize(alias), "the localized text of model \"" + model.GetPath() + "\", key \"Alias\"");
    }
    if (model.Has("Text"))
        StoreText(Utf8ToWide(model.GetDataHolding("Text").Get("Text")), "model \"" + model.GetPath() + "\", key \"Text\"");
    if (model.Has("Color"))
        color = Color(model.GetDataHolding("Color").GetColor("Color", color.GetHardwareColor()));
}

void Text::PushData(bool withChildren, bool ignoreChanges)
{
    Object::PushData(ignoreChanges, false);
    (void)withChildren;
    Model& model = GetModel();
    // A text without a model of its own writes nothing into the shared default model.
    if (&model == &Model::GetDefaultModel())
        return;
    // The defaults given here mirror the fallbacks in ReadKeys and have to change together with
    // them. The string itself is not among the values written.
    model.GetDefaultedValue("Width", 0.0f).SetFloat(box.x);
    model.GetDefaultedValue("Height", 0.0f).SetFloat(box.y);
    model.GetDefaultedValue("Tracking", 0.0f).SetFloat(tracking);
    model.GetDefaultedValue("Spacing", 0.0f).SetFloat(spacing);
    model.GetDefaultedValue("RowsOutlined", std::uint32_t(0)).SetUnsigned(rowsOutlined);
    model.GetDefaultedValue("SpacesForOutlining", 0).SetInt(spacesForOutlining);
    model.GetDefaultedValue("HorizontalAlignment", int(ALIGN_CENTER)).SetInt(horizontalAlignment);
    model.GetDefaultedValue("VerticalAlignment", int(ALIGN_MIDDLE)).SetInt(verticalAlignment);
    // The member starts as "Fonts/system", which differs from the "system" compared with here.
    model.GetDefaultedValue("Font", std::string(PushedFontDefault)).SetString(fontName);
    model.GetDefaultedValue("Color", std::uint32_t(0xFFFFFFFFu)).SetUnsigned(color.GetHardwareColor());
}

void Text::FetchFont()
{
    IGame* game = GetGame();
    // Without a game the font becomes null, but the name stays, so a later fetch can still find
    // it.
    font = game ? game->GetFont(fontName) : nullptr;
}

void Text::StoreText(const std::wstring& newText, const std::string& source)
{
    // Exactly 16384 characters pass without an error row; of 20000 the first 16384 are kept.
    // Laying out is left to the caller.
    if (newText.size() > MaxCharacters)
        GetLog()->WriteError("Text \"" + GetName() + "\": the text of " + source + " has " +
                             std::to_string(newText.size()) + " characters; only the first " +
                             std::to_string(MaxCharacters) + " are kept");
    text.assign(newText, 0, MaxCharacters);
}

void Text::SetText(const std::string& utf8)
{
    SetWideText(Utf8ToWide(utf8));
}

std::string Text::GetText() const
{
    return WideToUtf8(text);
}

void Text::SetWideText(const std::wstring& newText)
{
    if (text.empty() && newText.empty())
        return;
    StoreText(newText, "a call of SetText");
    Layout();
}

void Text::SetFont(const std::string& path)
{
    fontName = path;
    // The new font has to be in place before the layout reads it.
    FetchFont();
    Layout();
}

template <typename Change> void Text::ForEachCharacterSprite(Change change) const
{
    // A copy: a change may run a switch's callback, and a script there may lay the text out again.
    const std::vector<ObjectPtr> walked = characters;
    // The copied pointers also keep each character alive to the end of the walk, even if a
    // callback makes the text drop it.
    for (const ObjectPtr& character : walked)
        if (Components::Sprite* component = SpriteOf(character))
            change(*component);
}

// A change of a kind replaces the one held before it, so a layout holds a few whatever its hooks do.
void Text::ChangeCharacters(CharacterChangeKind kind, const CharacterChange& change)
{
    // Each kind has one slot: if a hook sets red and then green, only green is applied.
    if (layingOut)
        changesHeldByLayout[static_cast<std::size_t>(kind)] = change;
    else
        ForEachCharacterSprite(change);
}

// Taken out first: a change may run a switch's callback that lays the text out again.
void Text::ApplyChangesHeldByLayout()
{
    const HeldChanges changes = std::move(changesHeldByLayout);
    // A moved-from std::function may hold anything, so the slots are emptied explicitly; otherwise
    // an old change could run again after a later layout.
    changesHeldByLayout = HeldChanges();
    // Slots nobody filled are empty functions, and calling one would throw. The rest run in the
    // order of CharacterChangeKind.
    for (const CharacterChange& change : changes)
        if (change)
            ForEachCharacterSprite(change);
}

void Text::SetColor(const Color& newColor)
{
    // Setting the same colour again returns here and so leaves mark-up colours on the characters.
    if (newColor == color)
        return;
    color = newColor;
    // The colour is captured by value because a held change runs after this call has returned,
    // when the caller's reference may be gone.
    ChangeCharacters(CharacterChangeKind::Color, [newColor](Components::Sprite& component) {
        if (Sprite* sprite = component.GetSprite())
            sprite->SetColorTo(newColor);
    });
    // The flag speaks of layouts asked for after the latest colour, and this colour is now the
    // latest.
    layoutAskedAfterHeldColor = false;
}

void Text::SetAlphaBlendMode(Sprite::AlphaBlendMode mode)
{
    if (mode == alphaBlendMode)
        return;
    alphaBlendMode = mode;
    ChangeCharacters(CharacterChangeKind::AlphaBlend, [mode](Components::Sprite& component) {
        if (Sprite* sprite = component.GetSprite())
            sprite->SetAlphaBlendMode(mode);
    });
}

void Text::SetColorBlendMode(Sprite::ColorBlendMode mode)
{
    if (mode == colorBlendMode)
        return;
    colorBlendMode = mode;
    ChangeCharacters(CharacterChangeKind::ColorBlend, [mode](Components::Sprite& component) {
        if (Sprite* sprite = component.GetSprite())
            sprite->SetColorBlendMode(mode);
    });
}

void Text::SetHorizontalAlignment(HorizontalAlignment alignment)
{
    if (alignment == horizontalAlignment)
        return;
    horizontalAlignment = alignment;
    Layout();
}

void Text::SetVerticalAlignment(VerticalAlignment alignment)
{
    // Unlike the horizontal setter, this lays out even when the value stays the same.
    verticalAlignment = alignment;
    Layout();
}

void Text::SetBoxParams(const Vector& newBox)
{
    box = newBox;
    Layout();
}

void Text::SetTracking(float value)
{
    if (value == tracking)
        return;
    tracking = value;
    Layout();
}

void Text::SetSpacing(float value)
{
    if (value == spacing)
        return;
    spacing = value;
    Layout();
}

void Text::SetOutlining(std::uint32_t rows, int spaces)
{
    // With 2 rows and 3 spaces the first two rows get three space glyphs each, six more character
    // objects that count towards MaxCharacters.
    rowsOutlined = rows;
    spacesForOutlining = spaces;
    Layout();
}

Components::Sprite* Text::SpriteOf(const ObjectPtr& character)
{
    // Gives null both when the object has no render component and when that component is of
    // another type.
    return dynamic_cast<Components::Sprite*>(character->GetRender());
}

Text::Characters Text::GetCharacters() const
{
    Characters sprites;
    // The count is an upper limit. If the middle one of three characters lost its component, the
    // result has two entries and entry 1 is character 2, so positions here need not match
    // GetCharacter's.
    sprites.reserve(characters.size());
    ForEachCharacterSprite([&sprites](Components::Sprite& component) { sprites.push_back(&component); });
    return sprites;
}

Components::Sprite* Text::GetCharacter(std::uint32_t index) const
{
    if (index >= characters.size())
    {
        GetLog()->WriteError("Text::GetCharacter: index " + std::to_string(index) + " is beyond the " +
                             std::to_string(characters.size()) + " characters of \"" + GetName() + "\"");
        return nullptr;
    }
    Components::Sprite* component = SpriteOf(characters[index]);
    if (!component)
        GetLog()->WriteError("Text::GetCharacter: character " + std::to_string(index) + " of \"" + GetName() +
                             "\" has no sprite component");
    return component;
}

void Text::SetCharactersEnabled(bool enabled)
{
    // Switches the component, not the sprite inside it, so no check for a missing sprite is
    // needed.
    ChangeCharacters(CharacterChangeKind::Enabled,
                     [enabled](Components::Sprite& component) { component.enabled.Set(enabled); });
}

void Text::RemoveCharacters()
{
    // A character that a script moved elsewhere stays where it is now. Taken out first: the detach
    // hooks may lay the text out again.
    const std::vector<ObjectPtr> old = std::move(characters);
    characters.clear();
    // The local list owns the characters during the walk, so each one outlives its own detach
    // hook.
    for (auto character = old.rbegin(); character != old.rend(); ++character)
        if ((*character)->GetParentPointer() == this)
            (*character)->Detach();
}

} // namespace Kavo
