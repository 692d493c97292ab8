#pragma once

#include <ogg/ogg.h>

class TheoraDataSource;

namespace TheoraPlayer
{

// The Ogg pages of a data source with the byte offsets they start at.
class OggPageReader
{
public:
    explicit OggPageReader(TheoraDataSource& source);
    ~OggPageReader();
    OggPageReader(const OggPageReader&) = delete;
    OggPageReader& operator=(const OggPageReader&) = delete;

    // The next page is the first one starting at or after the offset.
    void SeekTo(unsigned long offset);
    // The next complete page; false at the end of the data. The page stays valid until the next call.
    bool Next(ogg_page& page, unsigned long& pageOffset);
    unsigned long Size() const { return size; }

private:
    TheoraDataSource& source;
    ogg_sync_state sync;
    unsigned long size;
    // Offset of the first byte that ogg_sync has not yet looked at.
    unsigned long position = 0;
};

} // namespace TheoraPlayer
