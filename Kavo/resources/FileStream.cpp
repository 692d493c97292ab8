/*
 * Opens a host file for reading and measures it once in the constructor, so GetBytesLeft can work
 * from the stored length and the current position. When the file cannot be opened, the other
 * methods do nothing or report false or 0.
 */
#include "Kavo/resources/FileStream.h"

#include <algorithm>
#include <limits>

namespace Kavo
{

FileStream::FileStream(const boost::filesystem::path& path)
{
    file = std::fopen(path.string().c_str(), "rb");
    if (!file)
        return;
    if (fseeko(file, 0, SEEK_END) == 0)
    {
        const off_t end = ftello(file);
        length = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    fseeko(file, 0, SEEK_SET);
    // Clamped, not cut: a file of 2^32 + 10 bytes gets 4294967295 here, where a plain cast would
    // give 10.
    size = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, std::numeric_limits<std::uint32_t>::max()));
}

FileStream::~FileStream()
{
    if (file)
        std::fclose(file);
}

void FileStream::Seek(std::int64_t offset, int origin)
{
    if (!file)
        return;
    const int whence = origin == FromCurrent ? SEEK_CUR : origin == FromEnd ? SEEK_END : SEEK_SET;
    fseeko(file, static_cast<off_t>(offset), whence);
}

bool FileStream::Read(void* destination, std::uint32_t count)
{
    return file && std::fread(destination, count, 1, file) == 1;
}

bool FileStream::Write(const void*, std::uint32_t) { return false; }

std::uint64_t FileStream::GetBytesLeft() const
{
    if (!file)
        return 0;
    const off_t at = ftello(file);
    if (at < 0 || static_cast<std::uint64_t>(at) >= length)
        return 0;
    return length - static_cast<std::uint64_t>(at);
}

} // namespace Kavo
