#pragma once

#include "platform/audiere/OpenAl.h"

#include <cstddef>
#include <vector>

namespace audiere
{

// What both kinds of stream share: a voice (an OpenAL source) held only while the sound plays, and
// its volume, pan and pitch. A sound that ends or stops gives its voice back to the device; playing
// it again takes a new one.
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

    // False once the device is closed (or when it was closed already at the opening).
    bool IsOpen() const { return open; }
    // With the lock held: what the device does for a voice on every refill and before it runs out
    // of voices: a sound that has ended gives its voice back, a streamed one is refilled.
    virtual void Service() = 0;
    // With the lock held: gives back the voice and every buffer for good. Every later call leaves
    // OpenAL alone: the stream is silent from then on.
    void Close();

protected:
    explicit OpenAlStream(const OpenAlDevicePtr& device);
    ~OpenAlStream() override;

    AlLock Lock() const { return AlLock(device->Context()); }
    // With the lock held: takes a voice with this stream's volume, pan and pitch (true when one is
    // held already); false when the device has none to give or is closed.
    bool AcquireSource();
    // With the lock held: stops the voice, takes its buffers off and gives it back.
    void ReleaseSource();
    ALint SourceState() const;
    // Stops the source and takes every buffer off it.
    void DetachBuffers();

    // With the lock held, right after the voice was given back.
    virtual void SourceReleased() {}
    // With the lock held, the voice given back: deletes every buffer the stream still has.
    virtual void DeleteBuffers() = 0;

    OpenAlDevicePtr device;
    ALuint source = 0;
    bool repeat = false;

private:
    void ApplySettings();

    bool open = false;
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

// failure is set to UnsupportedFormat for a format OpenAL does not play, and to TooLongToDecode
// for a source beyond MaxDecodedSoundBytes.
OutputStream* OpenStaticStream(const OpenAlDevicePtr& device, const SampleSourcePtr& source,
                               OpenSoundFailure& failure);
OutputStream* OpenStreamingStream(const OpenAlDevicePtr& device, const SampleSourcePtr& source,
                                  OpenSoundFailure& failure);

} // namespace audiere
