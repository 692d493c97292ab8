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
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR)
    {
        source = 0;
        return;
    }
    // Pan is a position on a half circle in front of the listener, at a distance that no
    // attenuation applies to; stereo sounds are only placed there when spatialized.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
    device->AddStream(this);
}

// The subclass's destructor has closed the source.
OpenAlStream::~OpenAlStream() = default;

void OpenAlStream::CloseSource()
{
    if (!source)
        return;
    DetachBuffers();
    DeleteBuffers();
    alDeleteSources(1, &source);
    source = 0;
    device->RemoveStream(this);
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

void ReadAllPcm(SampleSource& source, Pcm& pcm)
{
    constexpr int ChunkFrames = 65536;
    pcm.samples.clear();
    for (;;)
    {
        const size_t filled = pcm.samples.size();
        pcm.samples.resize(filled + static_cast<size_t>(ChunkFrames) * pcm.channels);
        const int read = source.read(ChunkFrames, pcm.samples.data() + filled);
        pcm.samples.resize(filled + static_cast<size_t>(read) * pcm.channels);
        if (read == 0)
            return;
    }
}

} // namespace audiere
