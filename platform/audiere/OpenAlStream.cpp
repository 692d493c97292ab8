/*
 * Carries the voice handling common to the streams, and the reading of 16-bit samples from a
 * source. A stream is listed on its device from construction to Close, but holds a source only
 * between AcquireSource and ReleaseSource. Volume, pan and pitch are kept in the stream, so each
 * new source starts with them. The Pcm functions touch no OpenAL state: DescribePcm has to run
 * first, since the readers size their buffers by its channel count.
 */
#include "platform/audiere/OpenAlStream.h"

#include <algorithm>
#include <cmath>

namespace audiere
{

OpenAlStream::OpenAlStream(const OpenAlDevicePtr& device) : device(device)
{
    AlLock lock = Lock();
    if (!device->IsOpen())
        return;
    open = true;
    device->AddStream(this);
}

// The subclass's destructor has closed the stream.
OpenAlStream::~OpenAlStream() = default;

void OpenAlStream::Close()
{
    if (!open)
        return;
    // The source goes first, because OpenAL refuses to delete a buffer that is still attached to
    // one.
    ReleaseSource();
    DeleteBuffers();
    open = false;
    device->RemoveStream(this);
}

bool OpenAlStream::AcquireSource()
{
    if (source)
        return true;
    if (!open)
        return false;
    // May release the voices of other streams that have ended; this one is not on the voice list
    // yet.
    source = device->GenerateSource();
    if (!source)
        return false;
    device->AddVoice(this);
    ApplySettings();
    return true;
}

void OpenAlStream::ReleaseSource()
{
    if (!source)
        return;
    DetachBuffers();
    alDeleteSources(1, &source);
    source = 0;
    device->RemoveVoice(this);
    // Runs with source already 0, so an override finds the stream without a voice.
    SourceReleased();
}

// Pan is a position on a half circle in front of the listener, at a distance that no attenuation
// applies to; stereo sounds are only placed there when spatialized.
void OpenAlStream::ApplySettings()
{
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
    // The point stays at distance 1: pan 0 gives (0, 0, -1), straight ahead, and pan 0.6 gives
    // (0.6, 0, -0.8).
    alSource3f(source, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
    alSourcef(source, AL_GAIN, volume);
    alSourcef(source, AL_PITCH, pitchShift);
}

void OpenAlStream::setVolume(float value)
{
    volume = std::clamp(value, 0.0f, 1.0f);
    AlLock lock = Lock();
    if (source)
        alSourcef(source, AL_GAIN, volume);
}

void OpenAlStream::setPan(float value)
{
    // Beyond this range the square root below would be of a negative number.
    pan = std::clamp(value, -1.0f, 1.0f);
    AlLock lock = Lock();
    if (source)
        alSource3f(source, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
}

void OpenAlStream::setPitchShift(float shift)
{
    pitchShift = shift;
    AlLock lock = Lock();
    if (source)
        alSourcef(source, AL_PITCH, shift);
}

ALint OpenAlStream::SourceState() const
{
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

void OpenAlStream::DetachBuffers()
{
    // Stopping comes first: OpenAL rejects a change of AL_BUFFER on a playing source.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
}

bool DescribePcm(SampleSource& source, Pcm& pcm)
{
    SampleFormat sampleFormat = SF_S16;
    source.getFormat(pcm.channels, pcm.sampleRate, sampleFormat);
    if (sampleFormat != SF_S16 || pcm.sampleRate <= 0)
        return false;
    if (pcm.channels == 1)
        pcm.format = AL_FORMAT_MONO16;
    else if (pcm.channels == 2)
        pcm.format = AL_FORMAT_STEREO16;
    else
        return false;
    return true;
}

void ReadPcm(SampleSource& source, int frameCount, Pcm& pcm)
{
    pcm.samples.resize(static_cast<size_t>(frameCount) * pcm.channels);
    const int read = source.read(frameCount, pcm.samples.data());
    pcm.samples.resize(static_cast<size_t>(read) * pcm.channels);
}

bool ReadAllPcm(SampleSource& source, Pcm& pcm, std::size_t maxBytes)
{
    constexpr std::size_t ChunkFrames = 65536;
    pcm.samples.clear();
    if (pcm.channels <= 0)
        return false;
    const std::size_t frameSamples = static_cast<std::size_t>(pcm.channels);
    const std::size_t maxFrames = maxBytes / (frameSamples * sizeof(short));
    // What the source says is left spares the vector from doubling, when that is within the limit.
    const long long claimed = static_cast<long long>(source.getLength()) - source.getPosition();
    if (claimed > 0 && static_cast<std::size_t>(claimed) <= maxFrames)
        pcm.samples.reserve((static_cast<std::size_t>(claimed) + 1) * frameSamples);
    for (;;)
    {
        const std::size_t framesHeld = pcm.samples.size() / frameSamples;
        // One frame past the limit tells a sound that ends there from a longer one.
        const std::size_t wanted = std::min(ChunkFrames, maxFrames + 1 - framesHeld);
        pcm.samples.resize((framesHeld + wanted) * frameSamples);
        const int read = source.read(static_cast<int>(wanted), pcm.samples.data() + framesHeld * frameSamples);
        // A negative result counts as the end of the source.
        const std::size_t framesRead = std::min(static_cast<std::size_t>(std::max(read, 0)), wanted);
        pcm.samples.resize((framesHeld + framesRead) * frameSamples);
        if (framesHeld + framesRead > maxFrames)
        {
            // Swapping frees the memory, which clear() would keep.
            std::vector<short>().swap(pcm.samples);
            return false;
        }
        if (framesRead == 0)
            return true;
    }
}

} // namespace audiere
