#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kavo
{

class Stream;

// The central directory of a ZIP archive (classic or ZIP64 end records). Sizes and offsets are
// taken from the directory, with its ZIP64 extra field, never from local headers.
class ZipCentralDirectory
{
public:
    struct Entry
    {
        std::string name;
        std::uint16_t method = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t uncompressedSize = 0;
        std::uint64_t localHeaderOffset = 0;
    };

    // False when the archive is refused: no end record, more than one disk, differing record
    // counts, a directory offset beyond the archive, a bad header or an over-long name.
    // A directory cut short by the end of the archive keeps the entries read before.
    bool Read(Stream& archive, std::uint64_t archiveLength);

    const std::vector<Entry>& GetEntries() const { return entries; }
    // How many entries the end record announces (0 until one is found).
    std::uint64_t GetAnnouncedCount() const { return announced; }
    // Why the last Read refused the archive; empty when it did not.
    const std::string& GetRefusal() const { return refusal; }

private:
    struct Location
    {
        std::uint64_t offset = 0;
        std::uint64_t count = 0;
    };

    bool FindEndRecord(Stream& archive, std::uint64_t archiveLength, std::uint64_t& recordOffset);
    bool ReadClassicLocation(Stream& archive, std::uint64_t recordOffset, Location& location);
    bool ReadZip64Location(Stream& archive, std::uint64_t recordOffset, Location& location);
    // Reads one header at `offset` and moves it past the header. Stops (false) with `refused`
    // set for a damaged header, unset when the archive ends.
    bool ReadHeader(Stream& archive, std::uint64_t archiveLength, std::uint64_t& offset, bool& refused);

    bool Refuse(const char* why);

    std::vector<Entry> entries;
    std::uint64_t announced = 0;
    std::string refusal;
};

} // namespace Kavo
