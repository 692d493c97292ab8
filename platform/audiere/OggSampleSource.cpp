#include "platform/audiere/audiere.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace audiere
{
namespace
{

constexpr int BytesPerSample = 2;
// What a sound file may declare; beyond it the file is taken as damaged.
constexpr int MaxChannels = 8;
constexpr long MinSampleRate = 1000;
constexpr long MaxSampleRate = 192000;

size_t ReadFromFile(void* buffer, size_t size, size_t count, void* file)
{
    if (size == 0 || count == 0)
        return 0;
    const size_t bytes = std::min(count, static_cast<size_t>(INT_MAX) / size) * size;
    return static_cast<size_t>(static_cast<File*>(file)->read(buffer, static_cast<int>(bytes))) / size;
}

// An offset beyond what a File can reach fails instead of wrapping to another place.
int SeekInFile(void* file, ogg_int64_t offset, int whence)
{
    if (offset < INT_MIN || offset > INT_MAX)
        return -1;
    const SeekMode mode = whence == SEEK_CUR ? CURRENT : whence == SEEK_END ? END : BEGIN;
    return static_cast<File*>(file)->seek(static_cast<int>(offset), mode) ? 0 : -1;
}

long TellInFile(void* file) { return static_cast<File*>(file)->tell(); }

const ov_callbacks FileCallbacks = {ReadFromFile, SeekInFile, nullptr, TellInFile};

// Decodes 16-bit little-endian frames from an Ogg Vorbis file. libvorbis trusts what it built from
// the file: it divides by a section's length when it seeks, decodes with whatever codebook tables it
// has, and takes positions as they come. So a file is only taken when every section has the same sane
// format, a length above zero and codebooks that build, and positions handed to the library lie within
// the sound.
class OggSampleSource : public SampleSource
{
public:
    explicit OggSampleSource(const FilePtr& file) : file(file) {}
    ~OggSampleSource() override
    {
        if (opened)
            ov_clear(&vorbis);
    }

    // False when the file is not Ogg Vorbis, or is damaged in a way that decoding or seeking
    // would trip over.
    bool Open()
    {
        opened = ov_open_callbacks(file.get(), &vorbis, nullptr, 0, FileCallbacks) == 0;
        return opened && ov_seekable(&vorbis) && ReadFormat() && ReadLength() && BuildDecoders();
    }

    void getFormat(int& channelCount, int& sampleRate, SampleFormat& sampleFormat) override
    {
        channelCount = channels;
        sampleRate = rate;
        sampleFormat = SF_S16;
    }

    int read(int frameCount, void* buffer) override
    {
        if (lost || frameCount <= 0 || !buffer)
            return 0;
        const int frameBytes = channels * BytesPerSample;
        frameCount = std::min(frameCount, INT_MAX / frameBytes);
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
    int getLength() override { return length; }

    // A seek the file's pages cannot satisfy leaves the source at its end until a seek succeeds.
    void setPosition(int position) override
    {
        lost = ov_pcm_seek(&vorbis, std::clamp(position, 0, length)) != 0;
    }

    // Decoding may run past the length the file declares: the position stays within it.
    int getPosition() override
    {
        if (lost)
            return length;
        return static_cast<int>(std::clamp<ogg_int64_t>(ov_pcm_tell(&vorbis), 0, length));
    }

private:
    // One format for the whole file: every chained section has the first one's.
    bool ReadFormat()
    {
        const vorbis_info* first = ov_info(&vorbis, 0);
        if (!first || first->channels < 1 || first->channels > MaxChannels || first->rate < MinSampleRate ||
            first->rate > MaxSampleRate)
            return false;
        for (int section = 1; section < ov_streams(&vorbis); ++section)
        {
            const vorbis_info* info = ov_info(&vorbis, section);
            if (!info || info->channels != first->channels || info->rate != first->rate)
                return false;
        }
        channels = first->channels;
        rate = static_cast<int>(first->rate);
        return true;
    }

    // libvorbis builds a section's decoding tables when it first decodes it. When a table cannot be
    // built (a damaged codebook) it keeps the half-built ones, and the next attempt, a seek say,
    // decodes with them and divides by zero. Every section's tables are built here, once.
    bool BuildDecoders()
    {
        for (int section = 0; section < ov_streams(&vorbis); ++section)
        {
            vorbis_dsp_state decoder;
            if (vorbis_synthesis_init(&decoder, ov_info(&vorbis, section)) != 0)
                return false;
            vorbis_dsp_clear(&decoder);
        }
        return true;
    }

    // Every section has frames, and all of them together fit the int positions of the interface.
    bool ReadLength()
    {
        ogg_int64_t total = 0;
        for (int section = 0; section < ov_streams(&vorbis); ++section)
        {
            const ogg_int64_t frames = ov_pcm_total(&vorbis, section);
            if (frames <= 0 || frames > INT_MAX - total)
                return false;
            total += frames;
        }
        length = static_cast<int>(total);
        return true;
    }

    FilePtr file; // read by the vorbis callbacks
    OggVorbis_File vorbis; // refers to itself: never copied
    bool opened = false;
    bool lost = false; // a seek failed: nothing more is read until one succeeds
    int channels = 0;
    int rate = 0;
    int length = 0;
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
