#include "platform/audiere/audiere.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <memory>

namespace audiere
{
namespace
{

constexpr int BytesPerSample = 2;

size_t ReadFromFile(void* buffer, size_t size, size_t count, void* file)
{
    if (size == 0)
        return 0;
    return static_cast<size_t>(static_cast<File*>(file)->read(buffer, static_cast<int>(size * count))) / size;
}

int SeekInFile(void* file, ogg_int64_t offset, int whence)
{
    const SeekMode mode = whence == SEEK_CUR ? CURRENT : whence == SEEK_END ? END : BEGIN;
    return static_cast<File*>(file)->seek(static_cast<int>(offset), mode) ? 0 : -1;
}

long TellInFile(void* file) { return static_cast<File*>(file)->tell(); }

const ov_callbacks FileCallbacks = {ReadFromFile, SeekInFile, nullptr, TellInFile};

// Decodes 16-bit little-endian frames from an Ogg Vorbis file.
class OggSampleSource : public SampleSource
{
public:
    explicit OggSampleSource(const FilePtr& file) : file(file) {}
    ~OggSampleSource() override
    {
        if (opened)
            ov_clear(&vorbis);
    }

    // False when the file is not Ogg Vorbis.
    bool Open()
    {
        opened = ov_open_callbacks(file.get(), &vorbis, nullptr, 0, FileCallbacks) == 0;
        if (!opened)
            return false;
        const vorbis_info* info = ov_info(&vorbis, -1);
        channels = info->channels;
        rate = static_cast<int>(info->rate);
        return true;
    }

    void getFormat(int& channelCount, int& sampleRate, SampleFormat& sampleFormat) override
    {
        channelCount = channels;
        sampleRate = rate;
        sampleFormat = SF_S16;
    }

    int read(int frameCount, void* buffer) override
    {
        const int frameBytes = channels * BytesPerSample;
        char* out = static_cast<char*>(buffer);
        int bytesLeft = frameCount * frameBytes;
        while (bytesLeft > 0)
        {
            int section = 0;
            const long got = ov_read(&vorbis, out, bytesLeft, 0, BytesPerSample, 1, &section);
            if (got == OV_HOLE)
                continue; // a gap in the data: decoding goes on after it
            if (got <= 0)
                break;
            out += got;
            bytesLeft -= static_cast<int>(got);
        }
        return frameCount - bytesLeft / frameBytes;
    }

    void reset() override { setPosition(0); }
    bool isSeekable() override { return true; }
    int getLength() override { return static_cast<int>(ov_pcm_total(&vorbis, -1)); }
    void setPosition(int position) override { ov_pcm_seek(&vorbis, position); }
    int getPosition() override { return static_cast<int>(ov_pcm_tell(&vorbis)); }

private:
    FilePtr file; // read by the vorbis callbacks
    OggVorbis_File vorbis; // refers to itself: never copied
    bool opened = false;
    int channels = 0;
    int rate = 0;
};

} // namespace

SampleSource* OpenSampleSource(const FilePtr& file, FileFormat format)
{
    if (!file || (format != FF_AUTODETECT && format != FF_OGG) || !file->seek(0, BEGIN))
        return nullptr;
    auto source = std::make_unique<OggSampleSource>(file);
    if (!source->Open())
        return nullptr;
    return source.release();
}

} // namespace audiere
