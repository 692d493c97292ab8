#pragma once

#include "Kavo/application/Color.h"

#include <cstdint>
#include <memory>

namespace Kavo
{

class Sprite;

// A bitmap font: ready-made sprites per character code, with metrics in scene units.
class IFont
{
public:
    // One character as a font hands it out; the receiver owns the sprite.
    struct Glyph
    {
        std::unique_ptr<Sprite> sprite;
        int xOffset = 0;
        int yOffset = 0;
        int advance = 0;
        // Transparent black as delivered; the text layout fills it.
        Color color;
    };

    IFont() = default;
    IFont(const IFont&) = delete;
    IFont& operator=(const IFont&) = delete;

    // (Re)reads the font from its path.
    virtual void Load() = 0;
    virtual Glyph GetCharacter(std::uint16_t code) = 0;
    virtual bool HasCharacter(std::uint16_t code) const = 0;
    virtual float GetLineHeight() const = 0;
    virtual ~IFont() = default;
};

} // namespace Kavo
