/*
 * Walks the pages of an Ogg file held in memory and overwrites fields in their headers, or in the
 * Vorbis identification packet, at fixed offsets. The setters locate their target through
 * FindOggPages, change the bytes in place without moving anything, then have the checksums redone,
 * which must come last because a checksum covers the edited bytes.
 */
#include "OggEditing.h"

#include "fuzz/OggChecksums.h"

#include <cstdlib>
#include <cstring>

namespace KavoTest
{
namespace
{

constexpr std::size_t HeaderBytes = 27; // before the segment table
constexpr std::size_t GranuleAt = 6;
constexpr std::size_t SerialAt = 14;
// In the identification packet, which starts the first page's body.
constexpr std::size_t ChannelsAt = 11;
constexpr std::size_t SampleRateAt = 12;

// Lowest byte first: 44100 is 0xAC44, so four bytes become 44 AC 00 00 in hexadecimal.
void PutLittleEndian(unsigned char* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

std::vector<OggPage> FindOggPages(const std::vector<unsigned char>& bytes)
{
    std::vector<OggPage> pages;
    std::size_t at = 0;
    // Stops at the first place that does not begin a page, so whatever follows is not searched.
    while (at + HeaderBytes <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0)
    {
        const std::size_t segments = bytes[at + 26];
        std::size_t size = HeaderBytes + segments;
        // Each table entry is the length of one body segment. A first page with one 30-byte
        // segment gives 27 + 1 + 30 = 58.
        for (std::size_t i = 0; i < segments && at + HeaderBytes + i < bytes.size(); ++i)
            size += bytes[at + HeaderBytes + i];
        // A page cut off by the end of the bytes is left out.
        if (at + size > bytes.size())
            break;
        pages.push_back({at, size});
        at += size;
    }
    return pages;
}

void SetGranulePosition(std::vector<unsigned char>& bytes, const OggPage& page, std::int64_t granule)
{
    PutLittleEndian(&bytes[page.start + GranuleAt], static_cast<std::uint64_t>(granule), 8);
    KavoFuzz::FixOggChecksums(bytes);
}

void SetDeclaredLength(std::vector<unsigned char>& bytes, std::int64_t frames)
{
    const std::vector<OggPage> pages = FindOggPages(bytes);
    if (pages.empty())
        std::abort();
    SetGranulePosition(bytes, pages.back(), frames);
}

void SetSerialNumber(std::vector<unsigned char>& bytes, std::uint32_t serial)
{
    for (const OggPage& page : FindOggPages(bytes))
        PutLittleEndian(&bytes[page.start + SerialAt], serial, 4);
    KavoFuzz::FixOggChecksums(bytes);
}

void SetVorbisFormat(std::vector<unsigned char>& bytes, int channels, std::uint32_t sampleRate)
{
    const std::vector<OggPage> pages = FindOggPages(bytes);
    if (pages.empty())
        std::abort();
    // The body follows the segment table, whose length is in byte 26. With one segment the packet
    // starts at byte 28.
    unsigned char* packet = &bytes[pages.front().start + HeaderBytes + bytes[pages.front().start + 26]];
    packet[ChannelsAt] = static_cast<unsigned char>(channels);
    PutLittleEndian(packet + SampleRateAt, sampleRate, 4);
    KavoFuzz::FixOggChecksums(bytes);
}

} // namespace KavoTest
