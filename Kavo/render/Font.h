#pragma once

#include "Kavo/render/IFont.h"
#include "Kavo/render/Texture.h"
#include "Kavo/resources/XMLDocument.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kavo
{

// A bitmap font read from path + ".fnt" (the XML form of the common bitmap-font generator format)
// with its page textures beside it. The descriptor is in texture pixels; everything the font
// answers is in scene units, twice as large. Main thread only.
class Font : public IFont
{
public:
    // One character as the descriptor gives it, in texture pixels.
    struct GlyphEntry
    {
        std::int32_t page = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t xOffset = 0;
        std::int32_t yOffset = 0;
        std::int32_t xAdvance = 0;
    };
    // Codes up to here go into the glyph table; larger ids are kept aside and never handed out.
    static constexpr int LargestTableCode = 0xFFFE;

    // The path without extension.
    explicit Font(const std::string& path);

    void Load() override;
    // A code beyond the table gives an empty sprite and zero metrics; a glyph on a page the font does
    // not have gives an empty sprite with the glyph's metrics.
    Glyph GetCharacter(std::uint16_t code) override;
    // True for every code below the table's size, defined or not.
    bool HasCharacter(std::uint16_t code) const override;
    float GetLineHeight() const override;

    const std::string& GetPath() const { return path; }
    const std::vector<TextureHandle>& GetPages() const { return pages; }
    std::size_t GetGlyphTableSize() const { return glyphs.size(); }
    const std::map<int, GlyphEntry>& GetExtraGlyphs() const { return extraGlyphs; }

private:
    void Clear();
    int PageCount(const XMLDocument::XMLElement& common) const;
    void ReadPages(const XMLDocument::XMLElement& element);
    void ReadChars(const XMLDocument::XMLElement& element);
    void ReadChar(const XMLDocument::XMLElement& element);
    std::string GetPagePath(const std::string& file) const;

    std::vector<TextureHandle> pages;
    std::vector<GlyphEntry> glyphs;
    std::map<int, GlyphEntry> extraGlyphs;
    float lineHeight = 0;
    std::string path;
};

} // namespace Kavo
