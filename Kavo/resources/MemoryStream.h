#pragma once

#include "Kavo/resources/Stream.h"

namespace Kavo
{

class FileStream;

// A growable byte buffer; every file a package opens reaches the caller as one of these.
class MemoryStream : public Stream
{
public:
    // Tag of the constructor that reserves PreallocatedCapacity bytes up front.
    struct Preallocate
    {
    };
    static constexpr std::uint32_t PreallocatedCapacity = 1u << 20;

    MemoryStream() = default;
    explicit MemoryStream(Preallocate);
    // The whole file; a file that cannot be read whole gives an empty stream.
    explicit MemoryStream(FileStream& file);
    // A copy of the bytes, or zeros when data is null.
    MemoryStream(const void* data, std::uint32_t count);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    ~MemoryStream() override;

    bool IsValid() const override { return buffer != nullptr; }
    void Seek(std::int64_t offset, int origin) override;
    bool Read(void* destination, std::uint32_t count) override;
    bool Write(const void* source, std::uint32_t count) override;

    // Refused when the stream does not own its buffer or the capacity would not grow;
    // new bytes are zero.
    bool Grow(std::uint32_t newCapacity);
    void Clear() { size = position = 0; }

    unsigned char* GetData() { return buffer; }
    const unsigned char* GetData() const { return buffer; }
    std::uint32_t GetCapacity() const { return capacity; }

private:
    bool Reserve(std::uint64_t needed);

    unsigned char* buffer = nullptr;
    std::uint32_t capacity = 0;
    bool owns = true;
};

} // namespace Kavo
