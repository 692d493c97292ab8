// Feeds arbitrary bytes to the bitmap-font loader as a ".fnt" descriptor, then asks the font for
// its characters.
#include "Kavo/render/Font.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/Storage.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <cstdint>
#include <limits>

namespace
{

// A storage of one memory package, set as the data services' storage for the process.
const boost::shared_ptr<Kavo::MemoryPackage>& Package()
{
    static Kavo::Storage storage;
    static const auto package = [] {
        auto made = boost::make_shared<Kavo::MemoryPackage>(
            boost::filesystem::temp_directory_path() / "kavo-fuzz-no-such-folder" / "fonts.mem", false);
        storage.MovePackage(made, 0);
        Kavo::GetDataServices().storage = &storage;
        return made;
    }();
    return package;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        return 0;
    Package()->WriteFile("f.fnt", boost::make_shared<Kavo::MemoryStream>(data, static_cast<std::uint32_t>(size)));
    Kavo::Font font("f");
    font.GetLineHeight();
    for (std::uint32_t code : {0u, 32u, 65u, 255u, 0xFFFEu, 0xFFFFu})
    {
        const auto character = static_cast<std::uint16_t>(code);
        font.HasCharacter(character);
        font.GetCharacter(character);
    }
    for (std::size_t code = 0; code < font.GetGlyphTableSize() && code < 512; ++code)
        font.GetCharacter(static_cast<std::uint16_t>(code));
    return 0;
}
