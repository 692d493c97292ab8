#pragma once

#include <cstdint>
#include <string>

namespace Kavo
{

// A byte stream. Sizes and positions are 32-bit: no stream holds 4 GiB or more.
class Stream
{
public:
    enum SeekOrigin
    {
        FromStart = 0,
        FromCurrent = 1,
        FromEnd = 2,
    };

    virtual ~Stream() = default;
    virtual bool IsValid() const = 0;
    virtual void Seek(std::int64_t offset, int origin) = 0;
    virtual bool Read(void* destination, std::uint32_t count) = 0;
    virtual bool Write(const void* source, std::uint32_t count) = 0;

    // The bytes a read can still deliver; every length taken from the data is checked against it.
    virtual std::uint64_t GetBytesLeft() const { return size - position; }

    std::uint32_t GetSize() const { return size; }
    std::uint32_t GetPosition() const { return position; }

    // Unsigned 32-bit little-endian integers.
    bool ReadUInt32(std::uint32_t& value);
    bool WriteUInt32(std::uint32_t value);

    // A 32-bit length, then the bytes; reading stops the string at the first zero byte.
    bool ReadString(std::string& text);
    bool WriteString(const std::string& text);

protected:
    std::uint32_t size = 0;
    std::uint32_t position = 0;
};

} // namespace Kavo
