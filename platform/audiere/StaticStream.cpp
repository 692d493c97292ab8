#include "platform/audiere/OpenAlStream.h"

#include <algorithm>
#include <memory>

namespace audiere
{
namespace
{

// A sound decoded whole into one OpenAL buffer; OpenAL loops it.
class StaticStream : public OpenAlStream
{
public:
    explicit StaticStream(const OpenAlDevicePtr& device) : OpenAlStream(device) {}

    ~StaticStream() override
    {
        AlLock lock = Lock();
        CloseSource();
    }

    bool Load(const Pcm& pcm)
    {
        AlLock lock = Lock();
        if (!source)
            return false;
        alGetError();
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR)
        {
            buffer = 0;
            return false;
        }
        alBufferData(buffer, pcm.format, pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(short)), pcm.sampleRate);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        length = pcm.Frames();
        return alGetError() == AL_NO_ERROR;
    }

    void play() override
    {
        AlLock lock = Lock();
        // A stopped (ended) source plays from the start, a paused one resumes.
        if (source && SourceState() != AL_PLAYING)
            alSourcePlay(source);
    }

    void stop() override
    {
        AlLock lock = Lock();
        if (source && SourceState() == AL_PLAYING)
            alSourcePause(source);
    }

    bool isPlaying() override
    {
        AlLock lock = Lock();
        return source && SourceState() == AL_PLAYING;
    }

    void reset() override
    {
        AlLock lock = Lock();
        if (!source)
            return;
        const bool playing = SourceState() == AL_PLAYING;
        alSourceRewind(source);
        if (playing)
            alSourcePlay(source);
    }

    void setRepeat(bool value) override
    {
        repeat = value;
        AlLock lock = Lock();
        if (source)
            alSourcei(source, AL_LOOPING, repeat ? AL_TRUE : AL_FALSE);
    }

    int getLength() override { return length; }

    int getPosition() override
    {
        AlLock lock = Lock();
        const ALint state = source ? SourceState() : AL_INITIAL;
        if (state != AL_PLAYING && state != AL_PAUSED)
            return 0; // not started, rewound or ended
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }

private:
    void DeleteBuffers() override
    {
        alDeleteBuffers(1, &buffer);
        buffer = 0;
    }

    ALuint buffer = 0;
    int length = 0;
};

} // namespace

OutputStream* OpenStaticStream(const OpenAlDevicePtr& device, const SampleSourcePtr& source,
                               OpenSoundFailure& failure)
{
    Pcm pcm;
    if (!DescribePcm(*source, pcm))
        return nullptr;
    // A length beyond the limit is refused before anything is decoded; a file may also claim less
    // than it holds, which the decoding finds.
    const std::size_t frameBytes = static_cast<std::size_t>(pcm.channels) * sizeof(short);
    if (static_cast<std::size_t>(std::max(source->getLength(), 0)) > MaxDecodedSoundBytes / frameBytes ||
        !ReadAllPcm(*source, pcm, MaxDecodedSoundBytes))
    {
        failure = OpenSoundFailure::TooLongToDecode;
        return nullptr;
    }
    auto stream = std::make_unique<StaticStream>(device);
    if (!stream->HasSource() || !stream->Load(pcm))
        return nullptr;
    return stream.release();
}

} // namespace audiere
