/*
 * Keeps a stream's bytes in one heap block that writes enlarge and reads copy from. The code holds
 * position <= size <= capacity: Seek clamps, Read refuses to pass size, and Write first asks
 * Reserve, which picks the new capacity and leaves the enlarging to Grow. Sizes are 32-bit, so
 * sums that could pass that limit are made in 64 bits and checked before they are narrowed.
 */
#include "Kavo/resources/MemoryStream.h"

#include "Kavo/resources/FileStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Kavo
{

namespace
{

constexpr std::uint64_t MaxStreamSize = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t MinimumGrowth = 64;

// Seek targets saturate instead of wrapping.
std::int64_t AddClamped(std::int64_t base, std::int64_t offset)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(base, offset, &sum))
        return offset < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return sum;
}

} // namespace

MemoryStream::MemoryStream(Preallocate)
{
    buffer = static_cast<unsigned char*>(std::malloc(PreallocatedCapacity));
    if (buffer)
        capacity = PreallocatedCapacity;
}

MemoryStream::MemoryStream(FileStream& file)
{
    const std::uint64_t length = file.GetLength();
    if (length == 0 || length > MaxStreamSize)
        return;
    const auto count = static_cast<std::uint32_t>(length);
    if (!Grow(count))
        return;
    file.Seek(0, FromStart);
    if (!file.Read(buffer, count))
    {
        // A partly filled buffer is dropped, so IsValid reports false and the destructor has
        // nothing left to free.
        std::free(buffer);
        buffer = nullptr;
        capacity = 0;
        return;
    }
    size = count;
}

MemoryStream::MemoryStream(const void* data, std::uint32_t count)
{
    if (count == 0 || !Grow(count))
        return;
    // With null data the zeros written by Grow stay, and size still becomes count.
    if (data)
        std::memcpy(buffer, data, count);
    size = count;
}

MemoryStream::~MemoryStream()
{
    if (owns)
        std::free(buffer);
}

void MemoryStream::Seek(std::int64_t offset, int origin)
{
    std::int64_t target = 0;
    if (origin == FromStart)
        target = offset;
    else if (origin == FromCurrent)
        target = AddClamped(position, offset);
    else if (origin == FromEnd)
        target = AddClamped(size, offset);
    // With size 10, -20 from the end gives -10 and lands at 0, while 99 from the start lands at
    // 10. An unknown origin leaves the target at 0.
    position = static_cast<std::uint32_t>(std::clamp<std::int64_t>(target, 0, size));
}

bool MemoryStream::Read(void* destination, std::uint32_t count)
{
    // The subtraction cannot wrap because position stays within size. A read that is too long
    // copies nothing and does not move the position.
    if (size - position < count)
        return false;
    if (count == 0)
        return true;
    std::memcpy(destination, buffer + position, count);
    position += count;
    return true;
}

bool MemoryStream::Write(const void* source, std::uint32_t count)
{
    const std::uint64_t needed = std::uint64_t(position) + count;
    if (!Reserve(needed))
        return false;
    if (count != 0)
        std::memcpy(buffer + position, source, count);
    position = static_cast<std::uint32_t>(needed);
    size = std::max(size, position);
    return true;
}

bool MemoryStream::Reserve(std::uint64_t needed)
{
    if (needed > MaxStreamSize)
        return false;
    if (needed <= capacity)
        return true;
    // Capacity 64 with 200 bytes needed goes through 128 to 256. The last doubling may pass 32
    // bits, hence the 64-bit variable and the cut to MaxStreamSize.
    std::uint64_t newCapacity = std::max<std::uint64_t>(2 * std::uint64_t(capacity), MinimumGrowth);
    while (newCapacity < needed)
        newCapacity *= 2;
    return Grow(static_cast<std::uint32_t>(std::min(newCapacity, MaxStreamSize)));
}

bool MemoryStream::Grow(std::uint32_t newCapacity)
{
    if (!owns || newCapacity <= capacity)
        return false;
    // A failed realloc leaves the old block in place, so the stream keeps its contents.
    auto* grown = static_cast<unsigned char*>(std::realloc(buffer, newCapacity));
    if (!grown)
        return false;
    std::memset(grown + capacity, 0, newCapacity - capacity);
    buffer = grown;
    capacity = newCapacity;
    return true;
}

} // namespace Kavo
