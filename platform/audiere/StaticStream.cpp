#include "platform/audiere/OpenAlDecodedSound.h"
#include "platform/audiere/OpenAlStream.h"

#include <algorithm>
#include <memory>

namespace audiere
{
namespace
{

// A sound decoded whole, played from the buffer of its decoded sound, which every stream of that
// sound shares; OpenAL loops it. A stop remembers the position, and the next play starts its new
// voice there.
class StaticStream : public OpenAlStream
{
public:
    explicit StaticStream(const OpenAlDecodedSoundPtr& sound) : OpenAlStream(sound->Device()), sound(sound) {}

    // The decoded sound goes after the lock is released: its own clean-up takes the lock.
    ~StaticStream() override
    {
        AlLock lock = Lock();
        Close();
    }

    void play() override
    {
        AlLock lock = Lock();
        ReleaseIfEnded();
        if (source || !sound->Buffer() || !AcquireSource())
            return;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(sound->Buffer()));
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

    int getLength() override { return sound->getLength(); }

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

    // The buffer is the decoded sound's.
    void DeleteBuffers() override {}

    const OpenAlDecodedSoundPtr sound;
    int stoppedAt = 0; // where the next play starts
};

} // namespace

OutputStream* OpenStaticStream(const OpenAlDevicePtr& device, const SampleSourcePtr& source,
                               OpenSoundFailure& failure)
{
    const DecodedSoundPtr sound = DecodeWhole(device, source, failure);
    return OpenSound(sound);
}

OutputStream* OpenSound(const DecodedSoundPtr& sound)
{
    OpenAlDecodedSoundPtr decoded = dynamic_cast<OpenAlDecodedSound*>(sound.get());
    if (!decoded)
        return nullptr;
    {
        AlLock lock(decoded->Device()->Context());
        if (!decoded->Buffer())
            return nullptr;
    }
    return new StaticStream(decoded);
}

} // namespace audiere
