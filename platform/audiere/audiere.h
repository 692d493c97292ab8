#pragma once

// The audiere interface the engine plays its sounds through: a device, sounds opened from memory
// files (Ogg Vorbis), and output streams with the usual controls. Built on OpenAL Soft and
// libvorbisfile; nothing of either shows through this header.

#include <atomic>
#include <cstddef>

namespace audiere
{

// Intrusive reference count. Objects are made with a count of 0 and deleted when the last
// RefPtr lets go of them.
class RefCounted
{
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void ref() { count.fetch_add(1, std::memory_order_relaxed); }
    void unref()
    {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<int> count{0};
};

template <typename T>
class RefPtr
{
public:
    RefPtr(T* object = nullptr) : object(object) { Take(); }
    RefPtr(const RefPtr& other) : object(other.object) { Take(); }
    RefPtr(RefPtr&& other) noexcept : object(other.object) { other.object = nullptr; }
    ~RefPtr() { Drop(); }

    RefPtr& operator=(const RefPtr& other) { return *this = other.object; }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other)
        {
            Drop();
            object = other.object;
            other.object = nullptr;
        }
        return *this;
    }
    RefPtr& operator=(T* other)
    {
        if (other != object)
        {
            T* previous = object;
            object = other;
            Take();
            if (previous)
                previous->unref();
        }
        return *this;
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

    friend bool operator==(const RefPtr& a, const T* b) { return a.object == b; }
    friend bool operator!=(const RefPtr& a, const T* b) { return a.object != b; }
    friend bool operator==(const T* a, const RefPtr& b) { return a == b.object; }
    friend bool operator!=(const T* a, const RefPtr& b) { return a != b.object; }

private:
    void Take()
    {
        if (object)
            object->ref();
    }
    void Drop()
    {
        if (object)
            object->unref();
        object = nullptr;
    }

    T* object;
};

template <typename T, typename U>
bool operator==(const RefPtr<T>& a, const RefPtr<U>& b) { return a.get() == b.get(); }
template <typename T, typename U>
bool operator!=(const RefPtr<T>& a, const RefPtr<U>& b) { return a.get() != b.get(); }

enum SeekMode
{
    BEGIN,
    CURRENT,
    END,
};

// A seekable source of bytes.
class File : public RefCounted
{
public:
    // Returns the number of bytes read (0 at the end).
    virtual int read(void* buffer, int size) = 0;
    virtual bool seek(int position, SeekMode mode) = 0;
    virtual int tell() = 0;
};
typedef RefPtr<File> FilePtr;

enum FileFormat
{
    FF_AUTODETECT,
    FF_OGG,
};

enum SampleFormat
{
    SF_U8,
    SF_S16,
};

// Decoded audio: interleaved frames of channelCount samples.
class SampleSource : public RefCounted
{
public:
    virtual void getFormat(int& channelCount, int& sampleRate, SampleFormat& sampleFormat) = 0;
    // Reads up to frameCount frames; returns how many were read (0 at the end).
    virtual int read(int frameCount, void* buffer) = 0;
    virtual void reset() = 0;
    virtual bool isSeekable() = 0;
    // In frames.
    virtual int getLength() = 0;
    virtual void setPosition(int position) = 0;
    virtual int getPosition() = 0;
};
typedef RefPtr<SampleSource> SampleSourcePtr;

// A sound on a device. stop pauses: play resumes where it stopped. When a stream that does not
// repeat reaches its end, it stops and rewinds to the start. Not as in audiere: a stream holds one
// of the device's voices only while it plays, and gives it back when it stops or ends (an end is
// noticed at the device's next refill, or when the device runs out of voices); play takes a voice
// again, and does nothing when the device has none left.
class OutputStream : public RefCounted
{
public:
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() = 0;
    // Back to the start; a playing stream goes on playing from there.
    virtual void reset() = 0;

    virtual void setRepeat(bool repeat) = 0;
    virtual bool getRepeat() = 0;
    // 0 silent .. 1 full.
    virtual void setVolume(float volume) = 0;
    virtual float getVolume() = 0;
    // -1 left .. 1 right; values beyond are clamped.
    virtual void setPan(float pan) = 0;
    virtual float getPan() = 0;
    // Playback speed and pitch: 1 normal, 2 an octave up, 0.5 an octave down.
    virtual void setPitchShift(float shift) = 0;
    virtual float getPitchShift() = 0;

    virtual bool isSeekable() = 0;
    // In frames.
    virtual int getLength() = 0;
    virtual int getPosition() = 0;
};
typedef RefPtr<OutputStream> OutputStreamPtr;

class AudioDevice : public RefCounted
{
public:
    // Refills the streams that decode while playing and takes back the voices of sounds that have
    // ended. The device does this on its own thread; calling it as well is harmless.
    virtual void update() = 0;
    virtual const char* getName() = 0;
};
typedef RefPtr<AudioDevice> AudioDevicePtr;

// The default output device for a null or empty name; null when there is no sound card.
AudioDevice* OpenDevice(const char* name = nullptr, const char* parameters = nullptr);

// Not in audiere: ends the device's output now, whoever still holds it or its streams. Every
// stream opened on it stops and gives back what it holds of the sound system, then the device
// closes; the streams and the device stay valid objects that play nothing from then on. A device
// also closes when its last reference goes; closing again does nothing.
void CloseDevice(const AudioDevicePtr& device);

// A file over a private copy of the bytes; null for a negative size or missing bytes.
File* CreateMemoryFile(const void* buffer, int size);

// An Ogg Vorbis decoder over the file; null when the file is not Ogg Vorbis or is damaged: no
// length, sections of differing formats, more than 8 channels, a sample rate outside 1 to 192 kHz,
// more frames than an int counts, codebooks whose decoding tables cannot be built.
SampleSource* OpenSampleSource(const FilePtr& file, FileFormat format = FF_AUTODETECT);

// Not in audiere: a sound that is not streamed is decoded whole into memory, into at most this many
// bytes of 16-bit samples (64 MiB: over six minutes of 44.1 kHz stereo). Tens of kilobytes of Vorbis
// can decode to gigabytes.
constexpr std::size_t MaxDecodedSoundBytes = std::size_t(64) << 20;

// Not in audiere: why OpenSound gave no stream.
enum class OpenSoundFailure
{
    None,
    Unplayable,        // no device or source, a closed device, or OpenAL refused
    UnsupportedFormat, // a sample format or channel count OpenAL does not play
    TooLongToDecode,   // not streamed, and its source claims or decodes to more than MaxDecodedSoundBytes
};

// A stream of the source on the device: streaming decodes while playing, otherwise the whole
// source is decoded now (DecodeSound), for this stream alone. Null without a device or source, or
// when the sound cannot be played; failure (when given) says why.
OutputStream* OpenSound(const AudioDevicePtr& device, const SampleSourcePtr& source, bool streaming = false,
                        OpenSoundFailure* failure = nullptr);

// Not in audiere: a sound decoded whole, once, into the device's memory, for any number of streams
// (OpenSound with it). Its samples are held once however many of its streams exist, and go with
// the last stream or holder that lets it go; on a closed device it holds nothing.
class DecodedSound : public RefCounted
{
public:
    // In frames.
    virtual int getLength() = 0;
    // The bytes of samples it holds; 0 on a closed device.
    virtual std::size_t getSize() = 0;
};
typedef RefPtr<DecodedSound> DecodedSoundPtr;

// Not in audiere: the whole source decoded on the device (at most MaxDecodedSoundBytes of samples).
// Null without a device or source, or when the sound cannot be played; failure (when given) says
// why.
DecodedSound* DecodeSound(const AudioDevicePtr& device, const SampleSourcePtr& source,
                          OpenSoundFailure* failure = nullptr);

// Not in audiere: a new stream of the decoded sound, stopped at its start, on the sound's device.
// Null for a null sound or once its device is closed.
OutputStream* OpenSound(const DecodedSoundPtr& sound);

} // namespace audiere
