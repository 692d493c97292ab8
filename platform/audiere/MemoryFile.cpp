/*
 * Serves reads and seeks from a private copy of a caller's buffer, which may therefore be freed
 * once the file exists. CreateMemoryFile checks the arguments before the constructor uses them,
 * and read and seek share one position that stays between 0 and the size.
 */
#include "platform/audiere/audiere.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace audiere
{
namespace
{

class MemoryFile : public File
{
public:
    MemoryFile(const void* buffer, int size)
        : bytes(static_cast<const unsigned char*>(buffer), static_cast<const unsigned char*>(buffer) + size)
    {
    }

    int read(void* buffer, int size) override
    {
        // Reads are cut at the end: at position 7 of 10 bytes, asking for 5 gives 3. A negative
        // size gives 0.
        const int count = std::clamp(static_cast<int>(bytes.size()) - position, 0, std::max(size, 0));
        if (count > 0)
            std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return count;
    }

    bool seek(int offset, SeekMode mode) override
    {
        // Added in 64 bits, so a large offset cannot overflow int before the range check.
        const long long target = Origin(mode) + static_cast<long long>(offset);
        // The end itself is a valid target, where reads return 0; a refused seek leaves the
        // position unchanged.
        if (target < 0 || target > static_cast<long long>(bytes.size()))
            return false;
        position = static_cast<int>(target);
        return true;
    }

    int tell() override { return position; }

private:
    long long Origin(SeekMode mode) const
    {
        switch (mode)
        {
        case CURRENT: return position;
        case END: return static_cast<long long>(bytes.size());
        default: return 0;
        }
    }

    std::vector<unsigned char> bytes;
    int position = 0;
};

} // namespace

File* CreateMemoryFile(const void* buffer, int size)
{
    // A null buffer is accepted only with size 0, which makes an empty file.
    if (size < 0 || (size > 0 && !buffer))
        return nullptr;
    return new MemoryFile(buffer, size);
}

} // namespace audiere
