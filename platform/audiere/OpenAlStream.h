#pragma once

#include "platform/audiere/OpenAl.h"

#include <cstddef>
#include <vector>

namespace audiere
{

// What both kinds of stream share: one OpenAL source and its volume, pan and pitch.
class OpenAlStream : public OutputStream
{
public:
    void setVolume(float volume) override;
    float getVolume() override { return volume; }
    void setPan(float pan) override;
    float getPan() override { return pan; }
    void setPitchShift(float shift) override;
    float getPitchShift() override { return pitchShift; }
    bool getRepeat() override { return repeat; }
    bool isSeekable() override { return true; }

    // False when the device had no source left to give, or is closed.
    bool HasSource() const { return source != 0; }
    // With the lock held: stops the source and deletes it with its buffers. Every later call
    // leaves OpenAL alone: the stream is silent for good.
    void CloseSource();

protected:
    explicit OpenAlStream(const OpenAlDevicePtr& device);
    ~OpenAlStream() override;

    // With the lock held, the source stopped and without buffers.
    virtual void DeleteBuffers() = 0;

    AlLock Lock() const { return AlLock(device->Context()); }
    ALint SourceState() const;
    // Stops the source and takes every buffer off it.
    void DetachBuffers();

    OpenAlDevicePtr device;
    ALuint source = 0;
    bool repeat = false;

private:
    float volume = 1.0f;
    float pan = 0.0f;
    float pitchShift = 1.0f;
};

// 16-bit frames and their format, ready for alBufferData.
struct Pcm
{
    ALenum format = 0;
    int sampleRate = 0;
    int channels = 0;
    std::vector<short> samples;

    int Frames() const { return channels ? static_cast<int>(samples.size()) / channels : 0; }
};

// The OpenAL format of the source's frames; false for anything but mono or stereo 16-bit.
bool DescribePcm(SampleSource& source, Pcm& pcm);
// Fills pcm.samples with up to frameCount frames from the source's position.
void ReadPcm(SampleSource& source, int frameCount, Pcm& pcm);
// Fills pcm.samples with every frame from the source's position to its end. False, with
// pcm.samples empty, once they would take more than maxBytes: decoding stops there.
bool ReadAllPcm(SampleSource& source, Pcm& pcm, std::size_t maxBytes);

// failure is set to TooLongToDecode for a source beyond MaxDecodedSoundBytes.
OutputStream* OpenStaticStream(const OpenAlDevicePtr& device, const SampleSourcePtr& source,
                               OpenSoundFailure& failure);
OutputStream* OpenStreamingStream(const OpenAlDevicePtr& device, const SampleSourcePtr& source);

} // namespace audiere
