/*
 * Decodes a whole sample source into one OpenAL buffer that the device keeps on its list.
 * DecodeWhole checks the format and decodes without the lock, and takes it only to list the new
 * sound and upload the samples. The buffer goes when the sound is destroyed or the device closes,
 * whichever comes first.
 */
#include "platform/audiere/OpenAlDecodedSound.h"

#include "platform/audiere/OpenAlStream.h"

#include <algorithm>
#include <memory>

namespace audiere
{

OpenAlDecodedSound::OpenAlDecodedSound(const OpenAlDevicePtr& device) : device(device)
{
    AlLock lock(device->Context());
    if (!device->IsOpen())
        return;
    open = true;
    device->AddDecodedSound(this);
}

// Its streams hold it: the last of them has given its voice back.
OpenAlDecodedSound::~OpenAlDecodedSound()
{
    AlLock lock(device->Context());
    Close();
}

// Takes no lock itself: the mutex is not recursive, and both the destructor and the device's Close
// already hold it. Leaving the device's list is what ends the loop there.
void OpenAlDecodedSound::Close()
{
    if (!open)
        return;
    if (buffer)
        alDeleteBuffers(1, &buffer);
    buffer = 0;
    bytes = 0;
    open = false;
    device->RemoveDecodedSound(this);
}

std::size_t OpenAlDecodedSound::getSize()
{
    AlLock lock(device->Context());
    return bytes;
}

bool OpenAlDecodedSound::Load(const Pcm& pcm)
{
    AlLock lock(device->Context());
    if (!open)
        return false;
    // Clears an older error, so that the check below is about alGenBuffers alone.
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        buffer = 0;
        return false;
    }
    alBufferData(buffer, pcm.format, pcm.samples.data(), static_cast<ALsizei>(pcm.samples.size() * sizeof(short)),
                 pcm.sampleRate);
    length = pcm.Frames();
    bytes = pcm.samples.size() * sizeof(short);
    return alGetError() == AL_NO_ERROR;
}

OpenAlDecodedSound* DecodeWhole(const OpenAlDevicePtr& device, const SampleSourcePtr& source, OpenSoundFailure& why)
{
    Pcm pcm;
    if (!DescribePcm(*source, pcm))
    {
        why = OpenSoundFailure::UnsupportedFormat;
        return nullptr;
    }
    // A length beyond the limit is refused before anything is decoded; a file may also claim less
    // than it holds, which the decoding finds.
    const std::size_t frameBytes = static_cast<std::size_t>(pcm.channels) * sizeof(short);
    if (static_cast<std::size_t>(std::max(source->getLength(), 0)) > MaxDecodedSoundBytes / frameBytes ||
        !ReadAllPcm(*source, pcm, MaxDecodedSoundBytes))
    {
        why = OpenSoundFailure::TooLongToDecode;
        return nullptr;
    }
    auto sound = std::make_unique<OpenAlDecodedSound>(device);
    // On failure the unique_ptr destroys the sound, whose destructor deletes a buffer already
    // made; why keeps the caller's value.
    if (!sound->Load(pcm))
        return nullptr;
    return sound.release();
}

} // namespace audiere
