#include "platform/audiere/OpenAlStream.h"

#include <array>
#include <deque>
#include <memory>

namespace audiere
{
namespace
{

constexpr int RingBuffers = 4;
constexpr int BufferFrames = 4096;

// A sound decoded while it plays into a small ring of OpenAL buffers. The device refills the ring
// from its own thread; every query refills it as well. The voice and the ring are held only while
// the sound plays: a stop remembers the position in the decoder, and the next play decodes from
// there into a new ring.
class StreamingStream : public OpenAlStream
{
public:
    StreamingStream(const OpenAlDevicePtr& device, const SampleSourcePtr& decoder, const Pcm& format)
        : OpenAlStream(device), decoder(decoder), pcm(format)
    {
    }

    ~StreamingStream() override
    {
        AlLock lock = Lock();
        Close();
    }

    void play() override
    {
        AlLock lock = Lock();
        Refill(); // an end reached unnoticed rewinds the stream first
        if (source || !AcquireVoice())
            return;
        Refill();
    }

    void stop() override
    {
        AlLock lock = Lock();
        Refill(); // an end reached before the stop rewinds the stream
        if (!source)
            return;
        const int position = PlayedPosition();
        ReleaseSource();
        decoder->setPosition(position);
    }

    bool isPlaying() override
    {
        AlLock lock = Lock();
        Refill();
        return source != 0;
    }

    void reset() override
    {
        AlLock lock = Lock();
        if (source)
            ClearQueue();
        decoder->reset();
        Refill();
    }

    void setRepeat(bool value) override
    {
        AlLock lock = Lock();
        repeat = value;
    }

    int getLength() override
    {
        AlLock lock = Lock();
        return decoder->getLength();
    }

    int getPosition() override
    {
        AlLock lock = Lock();
        Refill();
        return PlayedPosition();
    }

    void Service() override { Refill(); }

private:
    void Refill()
    {
        if (!source)
            return;
        ReclaimPlayedBuffers();
        QueueIdleBuffers();
        const ALint state = SourceState();
        if (state == AL_PLAYING || state == AL_PAUSED)
            return;
        if (queue.empty())
            Finish();
        else
            alSourcePlay(source); // starting, or starved and refilled
    }

    // A voice and a ring of empty buffers.
    bool AcquireVoice()
    {
        if (!AcquireSource())
            return false;
        std::array<ALuint, RingBuffers> buffers{};
        alGetError();
        alGenBuffers(RingBuffers, buffers.data());
        if (alGetError() != AL_NO_ERROR)
        {
            ReleaseSource();
            return false;
        }
        idleBuffers.assign(buffers.begin(), buffers.end());
        return true;
    }

    // The frame being heard: the decoder's position while nothing is queued.
    int PlayedPosition() const
    {
        if (queue.empty() || !source)
            return decoder->getPosition();
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        const int length = decoder->getLength();
        const int position = queue.front().startFrame + offset;
        // Queued data of a repeating stream runs on past the end into the start again.
        return length > 0 ? position % length : position;
    }

    // The ring goes with the voice.
    void SourceReleased() override
    {
        alDeleteBuffers(static_cast<ALsizei>(idleBuffers.size()), idleBuffers.data());
        for (const Queued& queued : queue)
            alDeleteBuffers(1, &queued.buffer);
        idleBuffers.clear();
        queue.clear();
    }

    void DeleteBuffers() override {}

    struct Queued
    {
        ALuint buffer;
        int startFrame; // the decoder's position at the buffer's first frame
    };

    void ReclaimPlayedBuffers()
    {
        ALint played = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &played);
        for (; played > 0 && !queue.empty(); --played)
        {
            ALuint buffer = queue.front().buffer;
            alSourceUnqueueBuffers(source, 1, &buffer);
            idleBuffers.push_back(buffer);
            queue.pop_front();
        }
    }

    void QueueIdleBuffers()
    {
        while (!idleBuffers.empty())
        {
            const int startFrame = decoder->getPosition();
            if (!Decode())
                return;
            ALuint buffer = idleBuffers.back();
            alBufferData(buffer, pcm.format, pcm.samples.data(),
                         static_cast<ALsizei>(pcm.samples.size() * sizeof(short)), pcm.sampleRate);
            alSourceQueueBuffers(source, 1, &buffer);
            idleBuffers.pop_back();
            queue.push_back({buffer, startFrame});
        }
    }

    // Decodes the next buffer's worth into pcm; a repeating stream wraps to the start.
    // False at the end.
    bool Decode()
    {
        ReadPcm(*decoder, BufferFrames, pcm);
        while (repeat && pcm.Frames() < BufferFrames)
        {
            decoder->reset();
            Pcm start;
            start.channels = pcm.channels;
            ReadPcm(*decoder, BufferFrames - pcm.Frames(), start);
            if (start.samples.empty())
                break; // nothing to repeat
            pcm.samples.insert(pcm.samples.end(), start.samples.begin(), start.samples.end());
        }
        return !pcm.samples.empty();
    }

    // The natural end: the voice goes back, and the stream to the start.
    void Finish()
    {
        ReleaseSource();
        decoder->reset();
    }

    void ClearQueue()
    {
        DetachBuffers();
        for (const Queued& queued : queue)
            idleBuffers.push_back(queued.buffer);
        queue.clear();
    }

    SampleSourcePtr decoder;
    Pcm pcm; // the decoder's format, and the buffer being filled
    std::vector<ALuint> idleBuffers;
    std::deque<Queued> queue;
};

} // namespace

OutputStream* OpenStreamingStream(const OpenAlDevicePtr& device, const SampleSourcePtr& source,
                                  OpenSoundFailure& failure)
{
    Pcm format;
    if (!DescribePcm(*source, format))
    {
        failure = OpenSoundFailure::UnsupportedFormat;
        return nullptr;
    }
    auto stream = std::make_unique<StreamingStream>(device, source, format);
    if (!stream->IsOpen())
        return nullptr;
    return stream.release();
}

} // namespace audiere
