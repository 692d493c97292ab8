/*
 * Assembles a ZIP archive in one pass: local headers with their data go straight into the archive
 * while the matching central headers collect in a second string. The directory follows, then the
 * ZIP64 records if asked for, then the end record. Each offset is the archive's length just before
 * the part it points to is appended, so the order of the steps matters. Numbers are written least
 * significant byte first.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KavoTest
{

struct ZipEntry
{
    std::string name;
    std::string data;
    // Only written into the headers; the data is stored unchanged whatever the value.
    std::uint16_t method = 0;
};

struct ZipOptions
{
    // ZIP64 end records, and sizes and offsets moved to ZIP64 extra fields (0xFFFFFFFF in
    // both the central and the local headers).
    bool zip64 = false;
    // Local headers carry 0 sizes (as when a data descriptor follows).
    bool zeroLocalSizes = false;
    // Its length goes into a 16-bit field, so 65535 bytes is the longest that fits.
    std::string comment;
};

// Builds small ZIP archives byte by byte, so each test shows the records it relies on.
// CRCs are left 0 (the reader does not check them).
class ZipWriter
{
public:
    using Entry = ZipEntry;
    using Options = ZipOptions;

    static std::string Build(const std::vector<Entry>& entries, const Options& options = {})
    {
        std::string archive;
        std::string directory;
        for (const Entry& entry : entries)
        {
            // Must be read before the header is appended, since the central header points back to
            // this place.
            const auto offset = static_cast<std::uint32_t>(archive.size());
            const auto size = static_cast<std::uint32_t>(entry.data.size());
            // zip64 takes precedence when both options are set.
            const std::uint32_t shownSize = options.zip64 ? 0xFFFFFFFF : options.zeroLocalSizes ? 0 : size;
            std::string localExtra = options.zip64 ? Zip64Extra({size, size}) : "";
            // The fixed part is 30 bytes. Flag value 8 is bit 3, which says that the sizes follow
            // the data; no such descriptor is written, so the central directory is the only source
            // for them.
            archive += U32(0x04034b50) + U16(20) + U16(options.zeroLocalSizes ? 8 : 0) + U16(entry.method) +
                       U32(0) + U32(0) + U32(shownSize) + U32(shownSize) + U16(entry.name.size()) +
                       U16(localExtra.size()) + entry.name + localExtra + entry.data;

            const std::uint32_t centralSize = options.zip64 ? 0xFFFFFFFF : size;
            const std::uint32_t centralOffset = options.zip64 ? 0xFFFFFFFF : offset;
            // Holds the three values masked above, in the order the format asks for: uncompressed
            // size, compressed size, offset. That is 24 bytes after a 4-byte header.
            std::string extra = options.zip64 ? Zip64Extra({size, size, offset}) : "";
            directory += U32(0x02014b50) + U16(20) + U16(20) + U16(0) + U16(entry.method) + U32(0) + U32(0) +
                         U32(centralSize) + U32(centralSize) + U16(entry.name.size()) + U16(extra.size()) +
                         U16(0) + U16(0) + U16(0) + U32(0) + U32(centralOffset) + entry.name + extra;
        }
        const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
        const auto count = static_cast<std::uint16_t>(entries.size());
        archive += directory;
        if (options.zip64)
        {
            const auto recordOffset = static_cast<std::uint32_t>(archive.size());
            // The 44 counts what follows the signature and the length field itself: 56 bytes in
            // all, less 12.
            archive += U32(0x06064b50) + U64(44) + U16(45) + U16(45) + U32(0) + U32(0) + U64(count) + U64(count) +
                       U64(directory.size()) + U64(directoryOffset);
            // The locator tells a reader, which starts from the end, where the ZIP64 record
            // begins.
            archive += U32(0x07064b50) + U32(0) + U64(recordOffset) + U32(1);
        }
        // With zip64 the counts and the offset are masked, but the directory size stays real.
        archive += U32(0x06054b50) + U16(0) + U16(0) + U16(options.zip64 ? 0xFFFF : count) +
                   U16(options.zip64 ? 0xFFFF : count) + U32(directory.size()) +
                   U32(options.zip64 ? 0xFFFFFFFF : directoryOffset) + U16(options.comment.size()) +
                   options.comment;
        return archive;
    }

    static std::string U16(std::size_t value) { return Bytes(value, 2); }
    static std::string U32(std::uint64_t value) { return Bytes(value, 4); }
    static std::string U64(std::uint64_t value) { return Bytes(value, 8); }

private:
    // Keeps the low count bytes, lowest first: 258 in two bytes becomes 02 01.
    static std::string Bytes(std::uint64_t value, int count)
    {
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    }

    static std::string Zip64Extra(const std::vector<std::uint64_t>& values)
    {
        std::string fields;
        for (std::uint64_t value : values)
            fields += U64(value);
        return U16(0x0001) + U16(fields.size()) + fields;
    }
};

} // namespace KavoTest
