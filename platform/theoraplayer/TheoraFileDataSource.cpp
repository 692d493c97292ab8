/*
 * Serves a disk file as a data source, measuring its size once on opening; without an open file,
 * reads, size and position are all 0.
 */
#include "platform/theoraplayer/TheoraFileDataSource.h"

TheoraFileDataSource::TheoraFileDataSource(const std::string& fileName) : fileName(fileName)
{
    file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return;
    // The size is found by seeking to the end, so the file must be wound back before the first
    // read.
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long end = std::ftell(file);
        byteSize = end > 0 ? static_cast<unsigned long>(end) : 0;
    }
    std::fseek(file, 0, SEEK_SET);
}

TheoraFileDataSource::~TheoraFileDataSource()
{
    if (file)
        std::fclose(file);
}

int TheoraFileDataSource::read(void* output, int byteCount)
{
    if (!file || byteCount <= 0)
        return 0;
    return static_cast<int>(std::fread(output, 1, static_cast<std::size_t>(byteCount), file));
}

void TheoraFileDataSource::seek(unsigned long byteIndex)
{
    // Clamped to the measured size, so a seek past the end makes the next read return 0.
    if (file)
        std::fseek(file, static_cast<long>(byteIndex < byteSize ? byteIndex : byteSize), SEEK_SET);
}

unsigned long TheoraFileDataSource::tell()
{
    if (!file)
        return 0;
    const long position = std::ftell(file);
    return position > 0 ? static_cast<unsigned long>(position) : 0;
}
