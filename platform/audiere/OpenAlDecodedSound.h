#pragma once

#include "platform/audiere/OpenAl.h"

namespace audiere
{

struct Pcm;

// A decoded sound in one OpenAL buffer of its device, which its static streams play from.
class OpenAlDecodedSound : public DecodedSound
{
public:
    explicit OpenAlDecodedSound(const OpenAlDevicePtr& device);
    ~OpenAlDecodedSound() override;

    // Fills the buffer; false when the device is closed or OpenAL refuses the samples.
    bool Load(const Pcm& pcm);
    int getLength() override { return length; }
    std::size_t getSize() override;

    const OpenAlDevicePtr& Device() const { return device; }
    // With the lock held: the bytes of samples in the buffer, 0 once closed.
    std::size_t HeldBytes() const { return bytes; }
    // With the lock held: the buffer, 0 once closed.
    ALuint Buffer() const { return buffer; }
    // With the lock held, no voice playing the buffer: deletes it for good.
    void Close();

private:
    OpenAlDevicePtr device;
    ALuint buffer = 0;
    int length = 0;
    std::size_t bytes = 0;
    bool open = false;
};

typedef RefPtr<OpenAlDecodedSound> OpenAlDecodedSoundPtr;

// The whole source decoded into a new sound; null with why set for a format OpenAL does not play
// (UnsupportedFormat), a source beyond MaxDecodedSoundBytes (TooLongToDecode) or a refused buffer.
OpenAlDecodedSound* DecodeWhole(const OpenAlDevicePtr& device, const SampleSourcePtr& source, OpenSoundFailure& why);

} // namespace audiere
