#pragma once

// Mutated Ogg files fail their page checksums almost always, and the reader then skips the pages:
// the targets set every page's checksum first, so the fuzzer reaches the codecs behind them.

#include <ogg/ogg.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace KavoFuzz
{

inline void FixOggChecksums(std::vector<unsigned char>& bytes)
{
    const std::size_t size = bytes.size();
    for (std::size_t at = 0; at + 27 <= size;)
    {
        if (std::memcmp(bytes.data() + at, "OggS", 4) != 0)
        {
            ++at;
            continue;
        }
        const std::size_t segments = bytes[at + 26];
        if (at + 27 + segments > size)
            return;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        const std::size_t header = 27 + segments;
        if (at + header + body > size)
            return;
        ogg_page page{bytes.data() + at, static_cast<long>(header), bytes.data() + at + header, static_cast<long>(body)};
        ogg_page_checksum_set(&page);
        at += header + body;
    }
}

} // namespace KavoFuzz
