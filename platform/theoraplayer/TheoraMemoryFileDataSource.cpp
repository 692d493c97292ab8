/*
 * Serves an owned memory block as a data source; null data or a size not above zero counts as
 * empty, so read returns before touching the pointer.
 */
#include "platform/theoraplayer/TheoraMemoryFileDataSource.h"

#include <algorithm>
#include <cstring>

TheoraMemoryFileDataSource::TheoraMemoryFileDataSource(unsigned char* data, long size,
                                                       const std::string& fileName)
    : data(data), byteSize(data && size > 0 ? static_cast<unsigned long>(size) : 0), fileName(fileName)
{
}

TheoraMemoryFileDataSource::~TheoraMemoryFileDataSource()
{
    delete[] data;
}

int TheoraMemoryFileDataSource::read(void* output, int byteCount)
{
    if (byteCount <= 0 || position >= byteSize)
        return 0;
    // Cannot wrap, because position is below byteSize here: 100 bytes with position 90 yield 10.
    const unsigned long count = std::min(static_cast<unsigned long>(byteCount), byteSize - position);
    std::memcpy(output, data + position, count);
    position += count;
    return static_cast<int>(count);
}

void TheoraMemoryFileDataSource::seek(unsigned long byteIndex)
{
    position = std::min(byteIndex, byteSize);
}
