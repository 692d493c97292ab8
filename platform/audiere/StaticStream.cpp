#include "platform/audiere/OpenAlStream.h"

#include <algorithm>
#include <memory>

namespace audiere
{
namespace
{

// A sound decoded whole into one OpenAL buffer, which it keeps; OpenAL loops it. A stop remembers
// the position, and the next play starts its new voice there.
class StaticStream : public OpenAlStream
{
public:
    explicit StaticStream(const OpenAlDevicePtr& device) : OpenAlStream(device) {}

    ~StaticStream() override
    {
        AlLock lock = Lock();
        Close();
    }

    bool Load(const Pcm& pcm)
    {
        AlLock lock = Lock();
        if (!IsOpen())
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
        length = pcm.Frames();
        return alGetError() == AL_NO_ERROR;
    }

    void play() override
    {
        AlLock lock = Lock();
        ReleaseIfEnded();
        if (source || !AcquireSource())
            return;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, repeat ? AL_TRUE : AL_FALSE);
        alSourcei(source, AL_SAMPLE_OFFSET, stoppedAt);
        alSourcePlay(source);
        stoppedAt = 0;
    }

    void stop() override
    {
        AlLock lock = Lock();
        ReleaseIfEnded();
        if (!source)
            return;
        stoppedAt = PlayedFrames();
        ReleaseSource();
    }

    bool isPlaying() override
    {
        AlLock lock = Lock();
        ReleaseIfEnded();
        return source != 0;
    }

    void reset() override
    {
        AlLock lock = Lock();
        ReleaseIfEnded();
        stoppedAt = 0;
        if (!source)
            return;
        alSourceRewind(source);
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
        ReleaseIfEnded();
        return source ? PlayedFrames() : stoppedAt;
    }

    void Service() override { ReleaseIfEnded(); }

private:
    // A voice is only held while it plays: one that has stopped has reached the end.
    void ReleaseIfEnded()
    {
        if (source && SourceState() != AL_PLAYING)
            ReleaseSource();
    }

    int PlayedFrames() const
    {
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }

    void DeleteBuffers() override
    {
        alDeleteBuffers(1, &buffer);
        buffer = 0;
    }

    ALuint buffer = 0;
    int length = 0;
    int stoppedAt = 0; // where the next play starts
};

} // namespace

OutputStream* OpenStaticStream(const OpenAlDevicePtr& device, const SampleSourcePtr& source,
                               OpenSoundFailure& failure)
{
    Pcm pcm;
    if (!DescribePcm(*source, pcm))
    {
        failure = OpenSoundFailure::UnsupportedFormat;
        return nullptr;
    }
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
    if (!stream->Load(pcm))
        return nullptr;
    return stream.release();
}

} // namespace audiere
