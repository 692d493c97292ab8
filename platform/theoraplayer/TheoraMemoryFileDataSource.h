#pragma once

#include "platform/theoraplayer/TheoraDataSource.h"

#include <string>

// A file held in memory. Takes over the bytes (allocated with new[]) and deletes them with itself.
class TheoraMemoryFileDataSource : public TheoraDataSource
{
public:
    TheoraMemoryFileDataSource(unsigned char* data, long size, const std::string& fileName);
    ~TheoraMemoryFileDataSource() override;
    TheoraMemoryFileDataSource(const TheoraMemoryFileDataSource&) = delete;
    TheoraMemoryFileDataSource& operator=(const TheoraMemoryFileDataSource&) = delete;

    int read(void* output, int byteCount) override;
    void seek(unsigned long byteIndex) override;
    std::string repr() override { return fileName; }
    unsigned long size() override { return byteSize; }
    unsigned long tell() override { return position; }

private:
    unsigned char* data;
    unsigned long byteSize;
    unsigned long position = 0;
    std::string fileName;
};
