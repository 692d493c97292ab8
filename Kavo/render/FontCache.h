#pragma once

#include "Kavo/render/IFont.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace Kavo
{

// The game's bitmap fonts, one per path, shared by every text that names the path. Main thread only.
class FontCache
{
public:
    using FontPtr = std::shared_ptr<IFont>;

    // The cached font of the path, else a new Font loaded from it (kept whatever its loading gave).
    FontPtr Get(const std::string& path);
    // Loads every cached font again, in path order (after a change of language).
    void ReloadAll();
    // Lets every font go; texts that still show one keep it alive.
    void Clear() { fonts.clear(); }
    // Puts a font of another kind under the path, replacing what was there (fonts of made-up
    // metrics in tests).
    void Insert(const std::string& path, FontPtr font);
    std::size_t GetSize() const { return fonts.size(); }

private:
    std::map<std::string, FontPtr> fonts;
};

} // namespace Kavo
