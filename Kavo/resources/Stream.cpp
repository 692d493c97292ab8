/*
 * Reads and writes 32-bit integers and length-prefixed strings on top of the virtual Read and
 * Write. A failed read returns false and leaves the caller's value unchanged, though the stream
 * may already have advanced.
 */
#include "Kavo/resources/Stream.h"

#include <algorithm>
#include <limits>

namespace Kavo
{

bool Stream::ReadUInt32(std::uint32_t& value)
{
    unsigned char bytes[4];
    if (!Read(bytes, sizeof bytes))
        return false;
    // Assembled by shifts, so the host's byte order does not matter: bytes 1, 2, 0, 0 give 513.
    value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
            std::uint32_t(bytes[3]) << 24;
    return true;
}

bool Stream::WriteUInt32(std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    return Write(bytes, sizeof bytes);
}

bool Stream::ReadString(std::string& text)
{
    std::uint32_t length = 0;
    if (!ReadUInt32(length))
        return false;
    // A damaged length must not turn into a huge allocation.
    if (length > GetBytesLeft())
        return false;
    std::string bytes(length, '\0');
    if (length != 0 && !Read(&bytes[0], length))
        return false;
    // Without a zero byte find returns npos and min keeps the full length. All length bytes are
    // consumed either way, so the next read starts after the field.
    bytes.resize(std::min<std::size_t>(bytes.find('\0'), length));
    text.swap(bytes);
    return true;
}

bool Stream::WriteString(const std::string& text)
{
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    const auto length = static_cast<std::uint32_t>(text.size());
    if (!WriteUInt32(length))
        return false;
    return length == 0 || Write(text.data(), length);
}

} // namespace Kavo
