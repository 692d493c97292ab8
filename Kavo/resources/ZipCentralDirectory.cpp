/*
 * Finds the central directory of a ZIP archive and turns its headers into a list of entries. The
 * search starts at the end of the archive, where the end record gives the directory's offset and
 * entry count, or a ZIP64 locator just before it leads to a larger record with the same facts.
 * Headers are then read one after another, each giving the offset of the next. A refusal clears
 * the list and stores a reason, while a directory that simply runs out keeps what was read.
 */
#include "Kavo/resources/ZipCentralDirectory.h"

#include "Kavo/resources/Stream.h"

#include <algorithm>
#include <limits>

namespace Kavo
{

namespace
{

// ZIP stores numbers with the low byte first, so this value stands in the file as the bytes 50 4B
// 05 06.
constexpr std::uint32_t EndRecordSignature = 0x06054b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t Zip64EndRecordSignature = 0x06064b50;
constexpr std::uint32_t HeaderSignature = 0x02014b50;
// The sizes here cover the fixed part of each record; names, extra fields and comments follow it.
constexpr std::uint64_t EndRecordSize = 22;
constexpr std::uint64_t MaxCommentLength = 65535;
constexpr std::uint64_t Zip64LocatorSize = 20;
constexpr std::uint64_t Zip64EndRecordSize = 56;
constexpr std::uint64_t HeaderSize = 46;
// This length itself is refused, so the longest accepted name has 1023 bytes.
constexpr std::uint16_t MaxNameLength = 1024;
constexpr std::uint16_t Zip64ExtraId = 0x0001;
constexpr std::uint32_t Zip64Marker = 0xFFFFFFFF;

// Putting the value together byte by byte works for any alignment and host byte order: 34 12 gives
// 0x1234.
std::uint16_t U16(const unsigned char* bytes) { return std::uint16_t(bytes[0] | bytes[1] << 8); }

// The upper half is widened before the shift; as a 16-bit value it would be promoted to a signed
// int, which a shift by 16 can overflow.
std::uint32_t U32(const unsigned char* bytes) { return std::uint32_t(U16(bytes)) | std::uint32_t(U16(bytes + 2)) << 16; }

std::uint64_t U64(const unsigned char* bytes) { return std::uint64_t(U32(bytes)) | std::uint64_t(U32(bytes + 4)) << 32; }

bool ReadAt(Stream& archive, std::uint64_t offset, void* destination, std::uint64_t count)
{
    // Seek takes a signed 64-bit offset and Read a 32-bit count, so larger values fail here
    // instead of being cut by the casts below.
    if (offset > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ||
        count > std::numeric_limits<std::uint32_t>::max())
        return false;
    archive.Seek(static_cast<std::int64_t>(offset), Stream::FromStart);
    // Must follow the Seek, as the bytes left are counted from the current position.
    if (archive.GetBytesLeft() < count)
        return false;
    // Nothing to read is a success. The destination may then be null, as it can be for an empty
    // extra field.
    return count == 0 || archive.Read(destination, static_cast<std::uint32_t>(count));
}

// Fields of the ZIP64 extra block are present only for the header fields marked 0xFFFFFFFF,
// in this order: uncompressed size, compressed size, local header offset.
void ApplyZip64Extra(const std::vector<unsigned char>& extra, ZipCentralDirectory::Entry& entry)
{
    std::size_t at = 0;
    while (at + 4 <= extra.size())
    {
        const std::uint16_t id = U16(&extra[at]);
        const std::size_t length = U16(&extra[at + 2]);
        // A block that claims more bytes than the extra field holds is cut at the field's end, so
        // nothing behind the buffer is read.
        const std::size_t end = std::min(extra.size(), at + 4 + length);
        std::size_t field = at + 4;
        if (id == Zip64ExtraId)
        {
            // With the uncompressed size and the offset marked but a compressed size of 100, the
            // first eight bytes go to the uncompressed size, the next eight to the offset, and 100
            // stays.
            for (std::uint64_t* value : {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset})
            {
                if (*value != Zip64Marker)
                    continue;
                // In a block that is too short, the values not yet reached keep their marker.
                if (field + 8 > end)
                    return;
                *value = U64(&extra[field]);
                field += 8;
            }
            return;
        }
        // Other blocks are skipped by their length. Each step is at least four bytes, so the loop
        // ends.
        at = at + 4 + length;
    }
}

} // namespace

bool ZipCentralDirectory::Refuse(const char* why)
{
    entries.clear();
    refusal = why;
    return false;
}

bool ZipCentralDirectory::Read(Stream& archive, std::uint64_t archiveLength)
{
    // Starting from a clean state lets one object read several archives in turn.
    entries.clear();
    announced = 0;
    refusal.clear();
    std::uint64_t endRecord = 0;
    if (!FindEndRecord(archive, archiveLength, endRecord))
        return Refuse("it has no end record");

    Location location;
    unsigned char signature[4];
    // The locator has a fixed size and sits directly before the end record. The first comparison
    // keeps the subtraction from wrapping when the end record is near the start.
    const bool zip64 = endRecord >= Zip64LocatorSize &&
                       ReadAt(archive, endRecord - Zip64LocatorSize, signature, sizeof signature) &&
                       U32(signature) == Zip64LocatorSignature;
    if (zip64 ? !ReadZip64Location(archive, endRecord - Zip64LocatorSize, location)
              : !ReadClassicLocation(archive, endRecord, location))
        return Refuse("its end record is damaged or spans several disks");
    if (location.offset >= archiveLength)
        return Refuse("its directory lies beyond the end of the file");

    announced = location.count;
    std::uint64_t offset = location.offset;
    bool refused = false;
    // The announced count is just an upper limit and no memory is reserved from it; the first
    // header that cannot be read ends the loop.
    for (std::uint64_t i = 0; i < location.count; ++i)
        if (!ReadHeader(archive, archiveLength, offset, refused))
            break;
    if (refused)
        return Refuse("its directory holds a damaged header");
    return true;
}

// The end record nearest the end of the archive, within the reach of the longest comment.
bool ZipCentralDirectory::FindEndRecord(Stream& archive, std::uint64_t archiveLength, std::uint64_t& recordOffset)
{
    const std::uint64_t window = std::min(archiveLength, EndRecordSize + MaxCommentLength);
    if (window < EndRecordSize)
        return false;
    std::vector<unsigned char> tail(window);
    if (!ReadAt(archive, archiveLength - window, tail.data(), window))
        return false;
    // The test comes before the decrement, so a window of 100 bytes is searched from 78 down to 0,
    // and an unsigned index can reach 0 without wrapping inside the loop.
    for (std::uint64_t at = window - EndRecordSize + 1; at-- > 0;)
    {
        if (U32(&tail[at]) == EndRecordSignature)
        {
            // Turns the place in the window into one in the archive: for 100000 bytes the window
            // is 65557, and a match at 65535 gives 99978, exactly 22 bytes before the end.
            recordOffset = archiveLength - window + at;
            return true;
        }
    }
    return false;
}

bool ZipCentralDirectory::ReadClassicLocation(Stream& archive, std::uint64_t recordOffset, Location& location)
{
    unsigned char record[EndRecordSize];
    if (!ReadAt(archive, recordOffset, record, sizeof record))
        return false;
    const std::uint16_t disk = U16(record + 4), directoryDisk = U16(record + 6);
    const std::uint16_t recordsOnDisk = U16(record + 8), totalRecords = U16(record + 10);
    // Offsets are applied to this one stream, so a directory spread over several disks cannot be
    // followed.
    if (disk != 0 || directoryDisk != 0 || recordsOnDisk != totalRecords)
        return false;
    location.count = totalRecords;
    location.offset = U32(record + 16);
    return true;
}

bool ZipCentralDirectory::ReadZip64Location(Stream& archive, std::uint64_t locatorOffset, Location& location)
{
    unsigned char locator[Zip64LocatorSize];
    unsigned char record[Zip64EndRecordSize];
    // The order matters: the locator has to be read before its field at 8, the place of the ZIP64
    // record, is used.
    if (!ReadAt(archive, locatorOffset, locator, sizeof locator) ||
        !ReadAt(archive, U64(locator + 8), record, sizeof record) || U32(record) != Zip64EndRecordSignature)
        return false;
    const std::uint32_t disk = U32(record + 16), directoryDisk = U32(record + 20);
    const std::uint64_t recordsOnDisk = U64(record + 24), totalRecords = U64(record + 32);
    if (disk != 0 || directoryDisk != 0 || recordsOnDisk != totalRecords)
        return false;
    location.count = totalRecords;
    location.offset = U64(record + 48);
    return true;
}

bool ZipCentralDirectory::ReadHeader(Stream& archive, std::uint64_t archiveLength, std::uint64_t& offset,
                                     bool& refused)
{
    unsigned char header[HeaderSize];
    // A header that does not fit in the archive leaves refused unset, so Read takes it as a
    // directory cut short.
    if (!ReadAt(archive, offset, header, sizeof header))
        return false;
    const std::uint16_t nameLength = U16(header + 28), extraLength = U16(header + 30);
    const std::uint16_t commentLength = U16(header + 32);
    if (U32(header) != HeaderSignature || nameLength >= MaxNameLength)
    {
        refused = true;
        return false;
    }
    const std::uint64_t nameOffset = offset + HeaderSize;
    // The comment is left out of this sum because it is never read; a last entry whose comment is
    // cut off still counts.
    if (nameOffset + nameLength + extraLength > archiveLength)
        return false;

    Entry entry;
    entry.name.resize(nameLength);
    std::vector<unsigned char> extra(extraLength);
    if (!ReadAt(archive, nameOffset, &entry.name[0], nameLength) ||
        !ReadAt(archive, nameOffset + nameLength, extra.data(), extraLength))
        return false;
    entry.method = U16(header + 10);
    entry.compressedSize = U32(header + 20);
    entry.uncompressedSize = U32(header + 24);
    entry.localHeaderOffset = U32(header + 42);
    // Has to come after the 32-bit fields are set, since it looks for the marker in them.
    ApplyZip64Extra(extra, entry);
    entries.push_back(std::move(entry));
    // The offset moves only after a complete entry. From 1000, a name of 8 bytes without extra
    // field or comment leads to 1054.
    offset = nameOffset + nameLength + extraLength + commentLength;
    return true;
}

} // namespace Kavo
