#pragma once

#include <cstdint>
#include <string>

namespace Kavo
{

class MemoryStream;
class Package;

// The name under which the user-data package keeps a cursor file: "Cursors/%08x.cur" of the
// CRC-32 of its bytes.
std::string GetCursorFileName(const unsigned char* data, std::uint32_t size);

// Makes sure the package holds the stream's bytes under their name and returns the name, or ""
// when they cannot be written there. A file of that name whose bytes do not give that CRC (cut
// short, damaged, or put there by someone else) is written again.
std::string StoreCursorFile(Package& package, const MemoryStream& stream);

} // namespace Kavo
