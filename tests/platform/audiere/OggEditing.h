#pragma once

// Damages Ogg Vorbis files the way a broken or hostile file would, keeping the page checksums right
// so that the pages still reach the decoder.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KavoTest
{

struct OggPage
{
    std::size_t start; // of the capture pattern
    std::size_t size;  // header and body
};

// The whole pages of an Ogg file, in order.
std::vector<OggPage> FindOggPages(const std::vector<unsigned char>& bytes);

void SetGranulePosition(std::vector<unsigned char>& bytes, const OggPage& page, std::int64_t granule);
// The last page's granule position: the length that the file declares, in frames.
void SetDeclaredLength(std::vector<unsigned char>& bytes, std::int64_t frames);
void SetSerialNumber(std::vector<unsigned char>& bytes, std::uint32_t serial);
// The identification header on the first page.
void SetVorbisFormat(std::vector<unsigned char>& bytes, int channels, std::uint32_t sampleRate);

} // namespace KavoTest
