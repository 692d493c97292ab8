/*
 * Cuts a data source into Ogg pages, feeding libogg's sync buffer in blocks and advancing position
 * by exactly what libogg consumes, so each page's file offset is known.
 */
#include "platform/theoraplayer/OggPageReader.h"

#include "platform/theoraplayer/TheoraDataSource.h"

namespace TheoraPlayer
{
namespace
{
constexpr int ReadSize = 16384;
}

OggPageReader::OggPageReader(TheoraDataSource& source) : source(source), size(source.size())
{
    ogg_sync_init(&sync);
}

OggPageReader::~OggPageReader()
{
    ogg_sync_clear(&sync);
}

void OggPageReader::SeekTo(unsigned long offset)
{
    ogg_sync_reset(&sync);
    position = offset < size ? offset : size;
    source.seek(position);
}

bool OggPageReader::Next(ogg_page& page, unsigned long& pageOffset)
{
    for (;;)
    {
        const long result = ogg_sync_pageseek(&sync, &page);
        if (result > 0)
        {
            pageOffset = position;
            position += static_cast<unsigned long>(result);
            return true;
        }
        // A negative result is the count of bytes skipped while looking for a page start: -300
        // moves position on by 300. Zero means more data is needed, and falls through to the read.
        if (result < 0)
        {
            position += static_cast<unsigned long>(-result);
            continue;
        }
        char* buffer = ogg_sync_buffer(&sync, ReadSize);
        const int count = buffer ? source.read(buffer, ReadSize) : 0;
        if (count <= 0)
            return false;
        ogg_sync_wrote(&sync, count);
    }
}

} // namespace TheoraPlayer
