#include "Kavo/render/Text.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/IFont.h"
#include "Kavo/resources/DataStorage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Kavo
{

namespace
{

constexpr wchar_t Newline = L'\n';
constexpr wchar_t Space = L' ';
constexpr wchar_t TagOpen = L'[';
constexpr wchar_t TagClose = L']';
// What a character tag gives for a code that is not a number the font could hold: drawn as nothing.
constexpr wchar_t NoCode = static_cast<wchar_t>(-1);

// A row of glyphs and the room they take: each glyph's advance plus the tracking.
struct Row
{
    std::vector<IFont::Glyph> glyphs;
    float width = 0;

    void Add(IFont::Glyph&& glyph, float tracking)
    {
        width += static_cast<float>(glyph.advance) + tracking;
        glyphs.push_back(std::move(glyph));
    }
    // The row grows as push_back grows it: reserving the exact size here would copy the row for
    // every word, which a font without a space glyph appends one after another.
    void Append(Row& other)
    {
        for (IFont::Glyph& glyph : other.glyphs)
            glyphs.push_back(std::move(glyph));
        width += other.width;
        other.glyphs.clear();
        other.width = 0;
    }
};

// The text with every backslash followed by "n" turned into a newline.
std::wstring WithNewlines(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n')
        {
            result.push_back(Newline);
            ++i;
        }
        else
            result.push_back(text[i]);
    }
    return result;
}

// Applies one rewriting rule until it no longer applies, in one pass: each time the text written
// so far ends with the pattern, the pattern gives way to its replacement.
std::string RewriteUntilStable(const std::string& tag, const std::string& pattern, const std::string& replacement)
{
    std::string result;
    result.reserve(tag.size());
    for (char c : tag)
    {
        result.push_back(c);
        while (result.size() >= pattern.size() &&
               result.compare(result.size() - pattern.size(), pattern.size(), pattern) == 0)
            result.replace(result.size() - pattern.size(), pattern.size(), replacement);
    }
    return result;
}

// Blanks collapse, and go around "=" and before the closing bracket.
std::string NormaliseTag(std::string tag)
{
    static const std::pair<const char*, const char*> rules[] = {
        {"  ", " "}, {" =", "="}, {"= ", "="}, {" ]", "]"}, {" /]", "/]"},
    };
    for (const auto& rule : rules)
        tag = RewriteUntilStable(tag, rule.first, rule.second);
    return tag;
}

// The decimal code of "[custom char=N/]"; the character stays as it is without a number, and a
// number beyond int becomes a code no font has.
void ReadCharacterCode(const std::string& tag, wchar_t& c)
{
    int offset = -1;
    std::sscanf(tag.c_str(), "[custom char=%n", &offset);
    if (offset < 0)
        return;
    const char* start = tag.c_str() + offset;
    char* end = nullptr;
    errno = 0;
    const long code = std::strtol(start, &end, 10);
    if (end == start)
        return;
    c = (errno == ERANGE || code < INT_MIN || code > INT_MAX) ? NoCode : static_cast<wchar_t>(code);
}

} // namespace

// One pass of the layout: breaks the text into rows, then builds the character objects.
class Text::Layouter
{
public:
    explicit Layouter(Text& text) : text(text), fontHolder(text.font), font(fontHolder.get()) {}

    void Run(const std::wstring& characters);

private:
    bool Has(wchar_t c) const
    {
        return font && c >= 0 && c <= 0xFFFF && font->HasCharacter(static_cast<std::uint16_t>(c));
    }
    bool TakeGlyph();
    std::size_t FindTagClose(const std::wstring& characters, std::size_t i);
    const Color& TopColor() const { return colors.empty() ? text.color : colors.back(); }
    void AddCharacter(const std::wstring& characters, std::size_t& i);
    void EndWord(wchar_t c);
    void AddSpace();
    void NewRow();
    void Outline(Row& target);
    bool ParseCustomTag(const std::wstring& characters, wchar_t& c, std::size_t& i);
    void PushColor(const std::string& tag);
    void ReportBadColours();
    void BuildCharacters();
    bool BuildCharacter(const ObjectPtr& owner, IFont::Glyph& glyph, const Vector& pen);

    Text& text;
    // A hook run while the characters are built may change the text's font.
    std::shared_ptr<IFont> fontHolder;
    IFont* font;
    std::vector<Row> rows;
    Row line;
    Row word;
    // Colours pushed by tags above the text's own colour, which is never taken off.
    std::vector<Color> colors;
    std::size_t glyphsLeft = MaxCharacters;
    bool glyphsRefused = false;
    std::size_t badColours = 0;
    std::string firstBadColour;
    // The "]" that the last search found (npos: none is left), so a text full of "[" is searched once.
    std::size_t tagClose = 0;
    bool tagCloseSearched = false;
};

// What a layout is made from; a pass whose hooks changed any of it is not the last. The text's
// colour is not among them: SetColor during a layout colours the characters it ends with.
struct Text::LayoutInputs
{
    explicit LayoutInputs(const Text& text)
        : text(text.text), font(text.font), box(text.box), tracking(text.tracking), spacing(text.spacing),
          rowsOutlined(text.rowsOutlined), spacesForOutlining(text.spacesForOutlining),
          horizontalAlignment(text.horizontalAlignment), verticalAlignment(text.verticalAlignment),
          ignoreCustomModifiers(text.ignoreCustomModifiers)
    {
    }

    // Floats compare by their bits, so that a NaN the text keeps is no change.
    bool Match(const Text& other) const
    {
        return text == other.text && font == other.font && SameBits(box.x, other.box.x) &&
               SameBits(box.y, other.box.y) && SameBits(tracking, other.tracking) &&
               SameBits(spacing, other.spacing) && rowsOutlined == other.rowsOutlined &&
               spacesForOutlining == other.spacesForOutlining &&
               horizontalAlignment == other.horizontalAlignment &&
               verticalAlignment == other.verticalAlignment &&
               ignoreCustomModifiers == other.ignoreCustomModifiers;
    }
    static bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    std::wstring text;
    std::shared_ptr<IFont> font;
    Vector box;
    float tracking;
    float spacing;
    std::uint32_t rowsOutlined;
    int spacesForOutlining;
    HorizontalAlignment horizontalAlignment;
    VerticalAlignment verticalAlignment;
    bool ignoreCustomModifiers;
};

void Text::Layout()
{
    if (layingOut)
    {
        layoutAskedAfterHeldColor = bool(changesHeldByLayout[static_cast<std::size_t>(CharacterChangeKind::Color)]);
        return;
    }
    // A hook may let go of the text's last holder.
    const ObjectPtr self = LockSelf();
    struct Running
    {
        explicit Running(bool& flag) : flag(flag) { flag = true; }
        ~Running() { flag = false; }
        bool& flag;
    };
    bool settled = false;
    {
        const Running running(layingOut);
        for (int pass = 0; !settled && pass < MaxLayoutPasses; ++pass)
        {
            settled = RunLayoutPass();
            if (!settled && pass + 1 < MaxLayoutPasses)
                DropColorOfTheNextPass();
        }
    }
    if (!settled)
        GetLog()->WriteError("Text \"" + GetName() + "\": the hooks its layout runs changed the text in each of " +
                             std::to_string(MaxLayoutPasses) + " passes; the characters of the last one stay");
    ApplyChangesHeldByLayout();
}

// A hook set the colour and then asked for a new layout: the next pass builds its characters in
// that colour, so painting it over them after would cover the colours of the mark-up. A colour set
// after the layout was asked for is still painted over them, as it would be outside a layout.
void Text::DropColorOfTheNextPass()
{
    if (layoutAskedAfterHeldColor)
        changesHeldByLayout[static_cast<std::size_t>(CharacterChangeKind::Color)] = nullptr;
    layoutAskedAfterHeldColor = false;
}

// True when the hooks the pass ran left what it was made from as it was.
bool Text::RunLayoutPass()
{
    const LayoutInputs inputs(*this);
    Layouter(*this).Run(WithNewlines(inputs.text));
    return inputs.Match(*this);
}

void Text::Layouter::Run(const std::wstring& characters)
{
    text.RemoveCharacters();
    if (text.rowsOutlined != 0)
        Outline(line);
    for (std::size_t i = 0; i < characters.size(); ++i)
    {
        const wchar_t c = characters[i];
        if (c == Newline || c == Space)
            EndWord(c);
        else
            AddCharacter(characters, i);
    }
    const float boxWidth = text.box.x;
    if (boxWidth != 0 && word.width + line.width > boxWidth && line.width != 0)
        NewRow();
    line.Append(word);
    rows.push_back(std::move(line));
    ReportBadColours();
    BuildCharacters();
    text.rowsCount = static_cast<std::uint32_t>(rows.size());
}

void Text::Layouter::AddCharacter(const std::wstring& characters, std::size_t& i)
{
    wchar_t c = characters[i];
    if (!text.ignoreCustomModifiers && c == TagOpen && ParseCustomTag(characters, c, i))
        return;
    if (!Has(c) || !TakeGlyph())
        return;
    IFont::Glyph glyph = font->GetCharacter(static_cast<std::uint16_t>(c));
    glyph.color = TopColor();
    word.Add(std::move(glyph), text.tracking);
}

// Counts a glyph against the layout's bound; the first one beyond it is reported.
bool Text::Layouter::TakeGlyph()
{
    if (glyphsLeft != 0)
    {
        --glyphsLeft;
        return true;
    }
    if (!glyphsRefused)
        GetLog()->WriteError("Text \"" + text.GetName() + "\": a layout builds at most " +
                             std::to_string(MaxCharacters) +
                             " characters, outlining spaces included; those after them are left out");
    glyphsRefused = true;
    return false;
}

void Text::Layouter::EndWord(wchar_t c)
{
    const float boxWidth = text.box.x;
    if (boxWidth != 0 && word.width + line.width > boxWidth)
        NewRow();
    line.Append(word);
    if (c == Newline)
        NewRow();
    else
        AddSpace();
}

// A space stays at the end of its row when it fits; a font without one lays spaces out as nothing.
void Text::Layouter::AddSpace()
{
    if (!Has(Space))
        return;
    IFont::Glyph glyph = font->GetCharacter(static_cast<std::uint16_t>(Space));
    const float boxWidth = text.box.x;
    if ((boxWidth != 0 && boxWidth < static_cast<float>(glyph.advance) + line.width) || !TakeGlyph())
        return;
    glyph.color = TopColor();
    line.Add(std::move(glyph), text.tracking);
}

void Text::Layouter::NewRow()
{
    rows.push_back(std::move(line));
    line = Row();
    if (rows.size() < text.rowsOutlined)
        Outline(line);
}

// The outlined rows start with spaces of no colour; a font without a space glyph adds none.
void Text::Layouter::Outline(Row& target)
{
    if (!Has(Space))
        return;
    Row spaces;
    for (int n = 0; n < text.spacesForOutlining && TakeGlyph(); ++n)
        spaces.Add(font->GetCharacter(static_cast<std::uint16_t>(Space)), text.tracking);
    target.Append(spaces);
}

// Reads the tag that starts at i. A "[" without a later "]" is no tag: it is drawn as it is. Otherwise
// i moves to the tag's "]" and c becomes "]" or the code of a character tag; true when the tag
// is used up (colour tags).
bool Text::Layouter::ParseCustomTag(const std::wstring& characters, wchar_t& c, std::size_t& i)
{
    const std::size_t close = FindTagClose(characters, i);
    if (close == std::wstring::npos)
        return false;
    std::string tag;
    tag.reserve(close - i + 1);
    for (std::size_t k = i; k <= close; ++k)
        tag.push_back(static_cast<char>(characters[k] & 0xFF));
    i = close;
    c = TagClose;
    if (tag.find("[/custom]") != std::string::npos)
    {
        // More closing tags than colours leave the text's own colour in place.
        if (!colors.empty())
            colors.pop_back();
        return true;
    }
    tag = NormaliseTag(std::move(tag));
    if (tag.find("color") != std::string::npos)
    {
        PushColor(tag);
        return true;
    }
    if (tag.find("char") != std::string::npos)
        ReadCharacterCode(tag, c);
    return false;
}

std::size_t Text::Layouter::FindTagClose(const std::wstring& characters, std::size_t i)
{
    if (!tagCloseSearched || (tagClose != std::wstring::npos && tagClose < i))
    {
        tagClose = characters.find(TagClose, i);
        tagCloseSearched = true;
    }
    return tagClose;
}

// A value that is not a colour is reported and keeps the colour of the text around it, so that
// its closing tag still closes it.
void Text::Layouter::PushColor(const std::string& tag)
{
    char value[11] = {};
    std::sscanf(tag.c_str(), "[custom color=%10s]", value);
    std::uint32_t packed = 0;
    if (ParseUnsigned(value, packed))
    {
        colors.push_back(Color(packed));
        return;
    }
    if (badColours++ == 0)
        firstBadColour = "\"" + std::string(value) + "\" in the tag \"" + tag + "\"";
    colors.push_back(TopColor());
}

// One row for the layout, however many of its colour tags are bad.
void Text::Layouter::ReportBadColours()
{
    if (badColours == 0)
        return;
    std::string row = "Text \"" + text.GetName() + "\": " + firstBadColour + " is not a colour";
    if (badColours > 1)
        row += " (nor are " + std::to_string(badColours - 1) + " more colour tags of this layout)";
    GetLog()->WriteError(row);
}

void Text::Layouter::BuildCharacters()
{
    const ObjectPtr owner = text.LockSelf();
    const std::size_t n = rows.size();
    const float lineHeight = font ? font->GetLineHeight() : 0.0f;
    const float totalHeight = lineHeight * static_cast<float>(n) + static_cast<float>(n - 1) * text.spacing;
    Vector pen;
    if (text.verticalAlignment == ALIGN_MIDDLE)
        pen.y = -totalHeight * 0.5f;
    else if (text.verticalAlignment == ALIGN_BOTTOM)
        pen.y = -totalHeight + text.box.y * 0.5f;
    text.textSize = Vector(0, totalHeight);
    std::size_t count = 0;
    for (const Row& row : rows)
        count += row.glyphs.size();
    text.characters.reserve(count);
    // Once the text refuses a child (a hook destroyed it), the rest would be refused one by one.
    bool attaching = owner != nullptr;
    for (Row& row : rows)
    {
        text.textSize.x = std::max(text.textSize.x, row.width);
        pen.x = 0;
        if (text.horizontalAlignment == ALIGN_RIGHT)
            pen.x = -row.width;
        else if (text.horizontalAlignment == ALIGN_CENTER)
            pen.x = -row.width * 0.5f;
        for (IFont::Glyph& glyph : row.glyphs)
        {
            if (attaching && !BuildCharacter(owner, glyph, pen))
                attaching = false;
            pen.x += static_cast<float>(glyph.advance) + text.tracking;
        }
        pen.y += lineHeight + text.spacing;
    }
    text.characters.shrink_to_fit();
}

// The glyph sprite's hot spot is its centre: its top-left corner goes to the pen plus the offsets.
// The character is attached once complete: attaching makes the tree look over the text's children
// for layers that follow it, and doing that once per character is what a layout can afford.
// False when the text refused the character.
bool Text::Layouter::BuildCharacter(const ObjectPtr& owner, IFont::Glyph& glyph, const Vector& pen)
{
    ObjectPtr character = CreateEmptyObject();
    if (!glyph.sprite)
        glyph.sprite = std::make_unique<Sprite>(TextureHandle());
    Sprite* sprite = glyph.sprite.get();
    const Vector offset(static_cast<float>(glyph.xOffset), static_cast<float>(glyph.yOffset));
    const Vector position = pen + offset + (sprite->GetSize() / 2.0f) / 0.5f;
    auto* component = character->AddComponent<Components::Sprite>("Render");
    auto* transform = character->AddComponent<Components::Transform>("Transform");
    if (!component || !transform)
        return true;
    component->SetSprite(glyph.sprite.release());
    transform->SetPosition(position);
    sprite->SetForceIntegralPositioning(true);
    sprite->SetColorTo(glyph.color);
    if (!character->AttachTo(owner))
        return false;
    text.characters.push_back(std::move(character));
    return true;
}

} // namespace Kavo
