#pragma once

#include <string>

// Where a clip reads its Ogg bytes from. A clip reads its source on a decoding thread, one call at a
// time.
class TheoraDataSource
{
public:
    virtual ~TheoraDataSource() = default;

    // Reads up to byteCount bytes; returns how many were read (0 at the end or on failure).
    virtual int read(void* output, int byteCount) = 0;
    virtual void seek(unsigned long byteIndex) = 0;
    // A name for messages.
    virtual std::string repr() = 0;
    // 0 when there is nothing to read.
    virtual unsigned long size() = 0;
    virtual unsigned long tell() = 0;
};
