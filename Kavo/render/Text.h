#pragma once

#include "Kavo/application/Color.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Object.h"
#include "Kavo/render/Sprite.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class IFont;

namespace Components
{
class Sprite;
}

// A string shown in a bitmap font: one child object per laid-out character (spaces included), each
// with a sprite component "Render" holding the glyph and a transform "Transform". The text breaks
// into rows at spaces when a box width is set, aligns the rows around its own origin and colours
// characters through a small mark-up:
//   "\n" (backslash, n)              breaks the row
//   [custom color=0xAARRGGBB]        colours what follows ...
//   [/custom]                        ... until here
//   [custom char=65/]                draws the character of that decimal code
// Setters lay the characters out again where a change needs it. Distances are scene units.
// A text holds at most MaxCharacters characters and a layout builds at most that many.
// A layout runs hooks (the old characters' detach handlers, the text's child controller): what they
// change in the text waits for the running pass, which then runs again on the new values, so a
// text always ends with one layout, of what was set last.
class Text : public Object
{
public:
    // The most characters a text keeps, mark-up included; a longer text from a model, a script or
    // the engine is cut there with an error row naming the model and key or the call. A layout
    // builds at most this many character objects, outlining spaces included, and leaves the rest
    // out with an error row. Each character is an object with two components and a sprite (about
    // 2 KiB), so a text costs at most some tens of MiB.
    static constexpr std::size_t MaxCharacters = 16384;
    // The passes one layout runs at most when its hooks keep changing the text; the last pass's
    // characters stay, with an error row.
    static constexpr int MaxLayoutPasses = 8;

    enum HorizontalAlignment : std::int32_t
    {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
    };
    enum VerticalAlignment : std::int32_t
    {
        ALIGN_TOP = 0,
        ALIGN_MIDDLE = 1,
        ALIGN_BOTTOM = 2,
    };
    using Characters = std::vector<Components::Sprite*>;

    // Loads the text's keys from the model and lays it out.
    explicit Text(const std::string& modelPath);
    ~Text() override;

    // With the flag, the object's own keys (children, components, pipes) are read first.
    bool PullDataFrom(Model& model, bool flag) override;
    using Object::PushData;
    void PushData(bool withChildren, bool ignoreChanges) override;

    void SetText(const std::string& utf8);
    std::string GetText() const;
    // Lays out even when the text is unchanged; nothing happens when both are empty.
    void SetWideText(const std::wstring& newText);
    const std::wstring& GetWideText() const { return text; }

    // Takes the font of that path from the game's font cache.
    void SetFont(const std::string& path);
    // Null when the game keeps no fonts.
    IFont* GetFont() const { return font.get(); }
    const std::string& GetFontName() const { return fontName; }

    // Colours every current character; mark-up colours come back at the next layout. These and the
    // other setters of the current characters, called while the text is laid out, apply to the
    // characters of that layout once it is complete.
    void SetColor(const Color& newColor);
    const Color& GetColor() const { return color; }
    // The blend modes apply to the current characters; a new layout makes sprites with the
    // sprite defaults.
    virtual void SetAlphaBlendMode(Sprite::AlphaBlendMode mode);
    virtual void SetColorBlendMode(Sprite::ColorBlendMode mode);
    virtual Sprite::AlphaBlendMode GetAlphaBlendMode() const { return alphaBlendMode; }
    virtual Sprite::ColorBlendMode GetColorBlendMode() const { return colorBlendMode; }

    void SetHorizontalAlignment(HorizontalAlignment alignment);
    HorizontalAlignment GetHorizontalAlignment() const { return horizontalAlignment; }
    void SetVerticalAlignment(VerticalAlignment alignment);
    VerticalAlignment GetVerticalAlignment() const { return verticalAlignment; }
    // Width and height of the box; a width of 0 never wraps.
    virtual void SetBoxParams(const Vector& newBox);
    const Vector& GetBoxParams() const { return box; }
    // Added after every character.
    void SetTracking(float value);
    float GetTracking() const { return tracking; }
    // Added between rows.
    void SetSpacing(float value);
    float GetSpacing() const { return spacing; }
    // The first rowsOutlined rows start with that many space glyphs.
    void SetOutlining(std::uint32_t rowsOutlined, int spacesForOutlining);
    std::uint32_t GetRowsOutlined() const { return rowsOutlined; }
    int GetSpacesForOutlining() const { return spacesForOutlining; }
    // With mark-up ignored, tags are drawn as they are written; takes effect at the next layout.
    void SetIgnoreCustomModifiers(bool ignore) { ignoreCustomModifiers = ignore; }
    bool GetIgnoreCustomModifiers() const { return ignoreCustomModifiers; }

    // The widest row and the total height of the last layout.
    const Vector& GetTextSize() const { return textSize; }
    std::uint32_t GetRowsCount() const { return rowsCount; }
    std::uint32_t GetCharacterCount() const { return static_cast<std::uint32_t>(characters.size()); }
    // The sprite components of the characters in layout order; a character whose sprite component
    // a script removed is left out.
    Characters GetCharacters() const;
    // Null (with an error row) for an index at or beyond the count, or a character taken away.
    Components::Sprite* GetCharacter(std::uint32_t index) const;
    virtual void SetCharactersEnabled(bool enabled);

private:
    class Layouter;
    friend class Layouter;
    struct LayoutInputs;
    using CharacterChange = std::function<void(Components::Sprite&)>;
    enum class CharacterChangeKind
    {
        Color,
        AlphaBlend,
        ColorBlend,
        Enabled,
        Count,
    };
    using HeldChanges = std::array<CharacterChange, static_cast<std::size_t>(CharacterChangeKind::Count)>;

    // Lays the text out; called while a layout runs, it leaves the running one to notice the change.
    void Layout();
    bool RunLayoutPass();
    void DropColorOfTheNextPass();
    // Keeps at most MaxCharacters of the new text; `source` names where a longer one came from.
    void StoreText(const std::wstring& newText, const std::string& source);
    void RemoveCharacters();
    void FetchFont();
    void ReadKeys(Model& model);
    static Components::Sprite* SpriteOf(const ObjectPtr& character);
    template <typename Change> void ForEachCharacterSprite(Change change) const;
    // Applies the change to the current characters, or to those of the running layout once it ends.
    void ChangeCharacters(CharacterChangeKind kind, const CharacterChange& change);
    void ApplyChangesHeldByLayout();

    std::shared_ptr<IFont> font;
    std::string fontName = "Fonts/system";
    std::wstring text;
    // The character objects; their sprite components are looked up through them, so a script that
    // detaches one or removes its component leaves nothing dangling here.
    std::vector<ObjectPtr> characters;
    std::uint32_t rowsCount = 0;
    Color color = Color(0xFFFFFFFFu);
    Sprite::AlphaBlendMode alphaBlendMode = Sprite::ALPHA_BLEND;
    Sprite::ColorBlendMode colorBlendMode = Sprite::COLOR_MUL;
    HorizontalAlignment horizontalAlignment = ALIGN_CENTER;
    VerticalAlignment verticalAlignment = ALIGN_MIDDLE;
    Vector box;
    Vector textSize;
    float tracking = 0;
    float spacing = 0;
    std::uint32_t rowsOutlined = 0;
    int spacesForOutlining = 0;
    bool ignoreCustomModifiers = false;
    bool layingOut = false;
    HeldChanges changesHeldByLayout;
    // A hook asked for a layout after it set the colour that the running layout holds.
    bool layoutAskedAfterHeldColor = false;
};

} // namespace Kavo
