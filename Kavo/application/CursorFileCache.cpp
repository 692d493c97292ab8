/*
 * Stores cursor files in a package under names computed from their content, so a stored file can
 * be checked against its own name. A matching copy is reused; otherwise the bytes are written and
 * read back before the name is returned.
 */
#include "Kavo/application/CursorFileCache.h"

#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/Package.h"

#include <boost/crc.hpp>
#include <boost/make_shared.hpp>

#include <cstdio>

namespace Kavo
{

namespace
{

std::uint32_t Crc32(const unsigned char* data, std::uint32_t size)
{
    boost::crc_32_type crc;
    // Null or empty data leaves the checksum at 0, which names the file "Cursors/00000000.cur".
    if (data && size)
        crc.process_bytes(data, size);
    return crc.checksum();
}

bool HoldsBytesOfName(Package& package, const std::string& name)
{
    if (!package.FileExists(name))
        return false;
    const std::unique_ptr<MemoryStream> stored = package.OpenFile(name);
    return stored && GetCursorFileName(stored->GetData(), stored->GetSize()) == name;
}

} // namespace

std::string GetCursorFileName(const unsigned char* data, std::uint32_t size)
{
    char name[32];
    // The name takes 8 + 8 + 4 characters and a zero, 21 of the 32.
    std::snprintf(name, sizeof(name), "Cursors/%08x.cur", static_cast<unsigned>(Crc32(data, size)));
    return name;
}

std::string StoreCursorFile(Package& package, const MemoryStream& stream)
{
    const std::string name = GetCursorFileName(stream.GetData(), stream.GetSize());
    if (HoldsBytesOfName(package, name))
        return name;
    auto copy = boost::make_shared<MemoryStream>(stream.GetData(), stream.GetSize());
    if (!package.WriteFile(name, copy) || !HoldsBytesOfName(package, name))
        return {};
    return name;
}

} // namespace Kavo
