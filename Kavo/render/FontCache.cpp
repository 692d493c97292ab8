/*
 * Hands out shared fonts by path, making and keeping a new one when the path has no entry yet.
 */
#include "Kavo/render/FontCache.h"

#include "Kavo/render/Font.h"

#include <utility>

namespace Kavo
{

FontCache::FontPtr FontCache::Get(const std::string& path)
{
    auto cached = fonts.find(path);
    if (cached != fonts.end())
        return cached->second;
    FontPtr font = std::make_shared<Font>(path);
    fonts.emplace(path, font);
    return font;
}

void FontCache::ReloadAll()
{
    // Reloads the same objects in place, so pointers handed out earlier stay valid.
    for (auto& entry : fonts)
        entry.second->Load();
}

void FontCache::Insert(const std::string& path, FontPtr font)
{
    if (font)
        fonts[path] = std::move(font);
}

} // namespace Kavo
