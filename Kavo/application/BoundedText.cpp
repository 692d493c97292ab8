/*
 * Shortens text to a byte limit without splitting a UTF-8 character.
 */
#include "Kavo/application/BoundedText.h"

namespace Kavo
{

std::string BoundedText(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // Steps back over continuation bytes: "aé" (3 bytes) with a limit of 2 gives "a... (3 bytes)".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

} // namespace Kavo
