/*
 * Reads a bitmap font from an XML descriptor and hands out its characters as sprites with metrics.
 * Load empties the font, then fills the page list and the glyph table; GetCharacter joins a glyph
 * to its page by index only when asked. Members keep texture pixels, and values are doubled on the
 * way out. After a failed load the font still answers, with empty sprites and zero metrics.
 */
#include "Kavo/render/Font.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Storage.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>

namespace Kavo
{

namespace
{

using Element = XMLDocument::XMLElement;

// Without storage or a package that holds the name the result is null, which Load reports as a
// font not loaded.
std::unique_ptr<MemoryStream> OpenDescriptor(const std::string& name)
{
    const Storage* storage = GetDataServices().storage;
    Storage::PackagePtr package = storage ? storage->GetPackageContainingFile(name) : nullptr;
    return package ? package->OpenFile(name) : nullptr;
}

// An offset of -3 pixels becomes -6. The factor must match the one in GetLineHeight, or glyphs and
// line spacing would drift apart.
int ScaledToScene(std::int32_t pixels)
{
    return TruncateToInt(static_cast<float>(pixels) * 2.0f);
}

// Each page is a texture: a descriptor that asks for more is damaged, and would otherwise make
// the font reserve room for as many as it says.
constexpr int MaxPages = 256;

} // namespace

Font::Font(const std::string& path) : path(path)
{
    // A virtual call in a constructor stays in this class: an override in a derived class would
    // not run here.
    Load();
}

void Font::Clear()
{
    pages.clear();
    glyphs.clear();
    extraGlyphs.clear();
    lineHeight = 0;
}

void Font::Load()
{
    // Clearing comes first so that a failed reload leaves an empty font and not the glyphs of the
    // previous load.
    Clear();
    const std::string name = path + ".fnt";
    std::unique_ptr<MemoryStream> stream = OpenDescriptor(name);
    if (!stream)
    {
        GetLog()->WriteError("Font not loaded: " + name);
        return;
    }
    XMLDocument document;
    const pugi::xml_parse_result parsed = document.LoadFromStream(*stream);
    if (!parsed)
    {
        GetLog()->WriteError("Font " + name + " does not read: " + parsed.description() + " at byte " +
                             std::to_string(parsed.offset) + " of " + std::to_string(stream->GetSize()) +
                             " (the file is cut or damaged there); the font is left without characters");
        return;
    }
    // Children are handled in document order, and "common" must come before "pages": it sizes the
    // list that page ids are checked against. "chars" may stand anywhere, as a glyph's page is
    // checked only on request.
    for (const XMLDocument::XMLElementPtr& child : document.GetRootElement()->GetElements())
    {
        if (child->GetName() == "common")
        {
            lineHeight = static_cast<float>(child->GetAttributeValue<int>("lineHeight"));
            pages.resize(static_cast<std::size_t>(PageCount(*child)));
        }
        else if (child->GetName() == "pages")
            ReadPages(*child);
        else if (child->GetName() == "chars")
            ReadChars(*child);
    }
}

int Font::PageCount(const Element& common) const
{
    const int count = common.GetAttributeValue<int>("pages");
    // A count of -1 gives 0, since the caller casts the result to an unsigned size; 300 is
    // reported and cut to 256.
    if (count <= MaxPages)
        return std::max(count, 0);
    GetLog()->WriteError("Font " + path + ": " + std::to_string(count) + " pages are more than " +
                         std::to_string(MaxPages) + "; the first " + std::to_string(MaxPages) + " are read");
    return MaxPages;
}

void Font::ReadPages(const Element& element)
{
    for (const XMLDocument::XMLElementPtr& page : element.GetElements())
    {
        if (page->GetName() != "page")
            continue;
        const int id = page->GetAttributeValue<int>("id");
        // With two pages only ids 0 and 1 pass. A page that is never named keeps its default
        // handle, and a repeated id replaces the earlier texture.
        if (id < 0 || static_cast<std::size_t>(id) >= pages.size())
        {
            GetLog()->WriteError("Font " + path + ": page " + std::to_string(id) + " is beyond the page count");
            continue;
        }
        pages[id] = TextureHandle(GetPagePath(page->GetAttributeValue<std::string>("file")));
    }
}

void Font::ReadChars(const Element& element)
{
    // The element count is only a first guess, because the table is indexed by code: 95 characters
    // with ids 32 to 126 need 127 entries.
    glyphs.reserve(element.GetElements().size());
    std::size_t count = 0;
    for (const XMLDocument::XMLElementPtr& character : element.GetElements())
        if (character->GetName() == "char")
        {
            ReadChar(*character);
            // Every "char" element counts, even one that ReadChar drops for a negative id, because
            // the total is compared with the number declared. A mismatch is only logged, and the
            // glyphs read are kept.
            ++count;
        }
    glyphs.shrink_to_fit();
    // The generator writes how many characters follow: fewer is a descriptor cut and closed again.
    if (element.HasAttribute("count") && element.GetAttribute("count")->value != std::to_string(count))
        GetLog()->WriteError("Font " + path + ".fnt declares " + element.GetAttribute("count")->value +
                             " characters and holds " + std::to_string(count));
}

void Font::ReadChar(const Element& element)
{
    const int id = element.GetAttributeValue<int>("id");
    GlyphEntry entry;
    entry.page = element.GetAttributeValue<int>("page");
    entry.x = element.GetAttributeValue<int>("x");
    entry.y = element.GetAttributeValue<int>("y");
    entry.width = element.GetAttributeValue<int>("width");
    entry.height = element.GetAttributeValue<int>("height");
    entry.xOffset = element.GetAttributeValue<int>("xoffset");
    entry.yOffset = element.GetAttributeValue<int>("yoffset");
    entry.xAdvance = element.GetAttributeValue<int>("xadvance");
    if (id < 0)
        return;
    // The table thus ends at 65535 entries at most, and code 65535 itself is always beyond it.
    if (id > LargestTableCode)
    {
        extraGlyphs[id] = entry;
        return;
    }
    // Id 65 in an empty table makes 66 entries; the gaps stay all zero until their own character
    // is read. A repeated id overwrites the earlier glyph.
    if (glyphs.size() <= static_cast<std::size_t>(id))
        glyphs.resize(static_cast<std::size_t>(id) + 1);
    glyphs[id] = entry;
}

// The page file's name without extension, beside the descriptor: the texture loader tries the extensions.
std::string Font::GetPagePath(const std::string& file) const
{
    // For a font path "fonts/main" and a page file "main_0.png" this gives "fonts/main_0".
    const boost::filesystem::path folder = boost::filesystem::path(path).parent_path();
    return (folder / boost::filesystem::path(file).replace_extension()).generic_string();
}

IFont::Glyph Font::GetCharacter(std::uint16_t code)
{
    Glyph glyph;
    glyph.color = Color(0, 0, 0, 0);
    const bool known = code < glyphs.size();
    // An unknown code takes a default entry, so the metrics below come out zero without a separate
    // branch.
    const GlyphEntry entry = known ? glyphs[code] : GlyphEntry();
    // The page number comes unchecked from the descriptor, so it is tested here before it indexes
    // the list; the sign goes first, as the cast would hide it.
    const bool onPage = known && entry.page >= 0 && static_cast<std::size_t>(entry.page) < pages.size();
    const IntRect cell(entry.x, entry.y, entry.width, entry.height);
    glyph.sprite = std::make_unique<Sprite>(onPage ? pages[entry.page] : TextureHandle(),
                                            onPage ? cell : IntRect());
    glyph.xOffset = ScaledToScene(entry.xOffset);
    glyph.yOffset = ScaledToScene(entry.yOffset);
    glyph.advance = ScaledToScene(entry.xAdvance);
    return glyph;
}

bool Font::HasCharacter(std::uint16_t code) const
{
    return code < glyphs.size();
}

float Font::GetLineHeight() const
{
    return lineHeight * 2.0f;
}

} // namespace Kavo
