#pragma once

#include "platform/audiere/audiere.h"

#include <boost/weak_ptr.hpp>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace Kavo
{

class Package;
class Storage;

// The game's audio output: the sound device, opened once, and every sound opened through the
// mounted packages, kept as a reusable stream per path. A sound played again and again reuses a
// stream whose handles are all gone (rewound) instead of decoding the file anew. A file that the
// reader refuses is reported once and not read again until its package changes.
class AudioManager
{
public:
    // Shows a modal message (caption, text); the application passes its own ShowMessage.
    using MessageShower = std::function<void(const std::wstring& caption, const std::wstring& text)>;

    // A playing stream from the cache. While at least one copy of a handle exists, its cache entry
    // is in use. An empty handle (no stream) stands for a sound that could not be opened. A handle
    // may outlive its manager: its stream is then silent.
    class SoundHandle
    {
    public:
        SoundHandle() = default;
        SoundHandle(const audiere::OutputStreamPtr& stream, const std::shared_ptr<int>& useCount);
        SoundHandle(const SoundHandle& other);
        SoundHandle& operator=(const SoundHandle& other);
        ~SoundHandle();

        const audiere::OutputStreamPtr& GetStream() const { return stream; }
        bool IsEmpty() const { return !stream; }

    private:
        void Take();
        void Release();

        audiere::OutputStreamPtr stream;
        std::shared_ptr<int> useCount;
    };

    // Without storage no sound file is ever found (a manager made by a script has no use for
    // one). Without a device the warning goes through showMessage, a message box by default.
    explicit AudioManager(const Storage* storage = nullptr, MessageShower showMessage = {});
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;
    // Closes the device: every stream still held elsewhere falls silent first.
    ~AudioManager();

    audiere::AudioDevicePtr GetDevice() const { return device; }
    // Starts the sound of that path playing. A sound that cannot be opened gives an empty handle
    // and is not cached. A missing file is looked for again at the next request; a file that was
    // found and refused (damaged, a format that cannot be played, too long to decode whole) is
    // refused at once, without a row, as long as the same package holds it: until a package is
    // mounted or unloaded so that the file is loaded from another one.
    SoundHandle GetSound(const std::string& path, bool streaming);

private:
    struct CacheEntry
    {
        audiere::OutputStreamPtr stream;
        // Shared with the handles, which may outlive the entry.
        std::shared_ptr<int> useCount = std::make_shared<int>(0);
    };
    using CacheEntries = std::list<CacheEntry>;

    // A file the reader refused, and the package it came from.
    struct Refusal
    {
        boost::weak_ptr<Package> package;
        // Refused only as a sound decoded whole: a streamed play may open it.
        bool wholeOnly = false;
    };

    audiere::OutputStreamPtr OpenSound(const std::string& path, bool streaming);
    CacheEntry* FindFreeEntry(CacheEntries& entries) const;
    // True for a refusal that still holds: the file comes from the package that it was refused from.
    bool IsRefused(const std::string& path, bool streaming);

    audiere::AudioDevicePtr device;
    std::map<std::string, CacheEntries> soundCache;
    std::map<std::string, Refusal> refusals;
    const Storage* storage;
};

} // namespace Kavo
