#pragma once

#include "platform/theoraplayer/TheoraDataSource.h"

#include <cstdio>
#include <string>

// Streams a file from disk. A file that cannot be opened reads as empty, and a clip opened on it
// fails.
class TheoraFileDataSource : public TheoraDataSource
{
public:
    explicit TheoraFileDataSource(const std::string& fileName);
    ~TheoraFileDataSource() override;
    TheoraFileDataSource(const TheoraFileDataSource&) = delete;
    TheoraFileDataSource& operator=(const TheoraFileDataSource&) = delete;

    int read(void* output, int byteCount) override;
    void seek(unsigned long byteIndex) override;
    std::string repr() override { return fileName; }
    unsigned long size() override { return byteSize; }
    unsigned long tell() override;

private:
    std::string fileName;
    std::FILE* file = nullptr;
    unsigned long byteSize = 0;
};
