#pragma once

#include "Kavo/resources/Stream.h"

#include <boost/filesystem/path.hpp>

#include <cstdio>

namespace Kavo
{

// Read-only access to one host file. GetLength is the full 64-bit length; the 32-bit size
// stops at its largest value for files of 4 GiB or more.
class FileStream : public Stream
{
public:
    explicit FileStream(const boost::filesystem::path& path);
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() override;

    bool IsValid() const override { return file != nullptr; }
    void Seek(std::int64_t offset, int origin) override;
    // True only when the whole block was read, so reading 0 bytes reports false.
    bool Read(void* destination, std::uint32_t count) override;
    bool Write(const void* source, std::uint32_t count) override;
    std::uint64_t GetBytesLeft() const override;

    std::uint64_t GetLength() const { return length; }

private:
    std::FILE* file = nullptr;
    std::uint64_t length = 0;
};

} // namespace Kavo
