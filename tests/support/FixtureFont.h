#pragma once

#include "Kavo/render/IFont.h"
#include "Kavo/render/Sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace KavoTest
{

// A font of made-up metrics for layout tables: codes 32..127, line height 50, every advance 10
// except "W" (20); "^" has the offsets (2, 4). Each glyph's sprite is 4 x 8 texture pixels (a
// centre 4 right of and 8 below its corner, in scene units) and carries its code as the x of its
// texture rectangle, so a layout can be read back character by character. Without a space glyph,
// asking for one is a test failure.
class FixtureFont : public Kavo::IFont
{
public:
    explicit FixtureFont(bool withSpace = true) : withSpace(withSpace) {}

    void Load() override {}
    Glyph GetCharacter(std::uint16_t code) override
    {
        if (!HasCharacter(code))
            ADD_FAILURE() << "the layout asked for the missing glyph " << code;
        Glyph glyph;
        glyph.sprite = std::make_unique<Kavo::Sprite>(Kavo::TextureHandle(), Kavo::IntRect(code, 0, 4, 8));
        glyph.advance = code == 'W' ? 20 : 10;
        glyph.xOffset = code == '^' ? 2 : 0;
        glyph.yOffset = code == '^' ? 4 : 0;
        return glyph;
    }
    bool HasCharacter(std::uint16_t code) const override
    {
        return code >= 32 && code < 128 && (withSpace || code != 32);
    }
    float GetLineHeight() const override { return 50; }

private:
    bool withSpace;
};

} // namespace KavoTest
