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
// mounted packages, kept as reusable streams per path. A sound played again and again reuses a
// stream whose handles are all gone (rewound) instead of decoding the file anew. The streams of a
// path that are not streamed share one decoded copy of the sound, so that what the cache holds is
// bounded by the sounds in use, not by how many were asked for: when a stream's last handle goes,
// the path keeps one free stream for its next request and lets the other free ones go, and the
// decoded copy goes with the last stream that plays it. The free streams of all paths together are
// bounded as well, by MaxFreeStreams and by MaxFreeBytes of what they keep (the decoded copy, or
// the file a streamed one reads): beyond either, the one let go longest ago goes. A file that the
// reader refuses is reported once and not read again until its package changes.
class AudioManager
{
    struct Cache;
    struct Use;

public:
    // The most free streams kept for later requests, and the most bytes they may keep.
    static constexpr std::size_t MaxFreeStreams = 32;
    static constexpr std::size_t MaxFreeBytes = std::size_t(4) << 20;

    // Shows a modal message (caption, text); the application passes its own ShowMessage.
    using MessageShower = std::function<void(const std::wstring& caption, const std::wstring& text)>;

    // A playing stream from the cache. While at least one copy of a handle exists, its cache entry
    // is in use. An empty handle (no stream) stands for a sound that could not be opened. A handle
    // may outlive its manager: its stream is then silent.
    class SoundHandle
    {
    public:
        SoundHandle() = default;
        SoundHandle(const audiere::OutputStreamPtr& stream, const std::shared_ptr<Use>& use);
        SoundHandle(const SoundHandle& other);
        SoundHandle& operator=(const SoundHandle& other);
        ~SoundHandle();

        const audiere::OutputStreamPtr& GetStream() const { return stream; }
        bool IsEmpty() const { return !stream; }

    private:
        void Take();
        void Release();

        audiere::OutputStreamPtr stream;
        std::shared_ptr<Use> use;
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

    // How many streams, in use or free, the cache holds for that path.
    std::size_t GetCachedStreamCount(const std::string& path) const;
    // How many free streams the cache holds over all paths, and the bytes they keep.
    std::size_t GetFreeStreamCount() const { return soundCache->freeOrder.size(); }
    std::size_t GetFreeStreamBytes() const { return soundCache->freeBytes; }

private:
    // What a cache entry shares with its handles, which may outlive the entry and the manager: how
    // many hold it, and the cache to tell when none does.
    struct Use
    {
        int count = 0;
        std::weak_ptr<Cache> cache;
        std::string path;
    };
    struct CacheEntry;
    using CacheEntries = std::list<CacheEntry>;
    // A free entry and its path, in the order the entries were let go.
    struct FreeEntry
    {
        std::string path;
        CacheEntries::iterator entry;
    };
    using FreeOrder = std::list<FreeEntry>;
    struct CacheEntry
    {
        audiere::OutputStreamPtr stream;
        // The decoded sound the stream plays from, shared by the path's other such streams; null
        // for a streamed one.
        audiere::DecodedSoundPtr decoded;
        std::shared_ptr<Use> use;
        // What the entry keeps while it is free: the decoded copy, or the file it streams from.
        std::size_t bytes = 0;
        // Its place in the free order while it is listed there.
        bool listedFree = false;
        FreeOrder::iterator freePlace;
    };
    struct Cache
    {
        std::map<std::string, CacheEntries> paths;
        FreeOrder freeOrder;
        std::size_t freeBytes = 0;

        // A stream of the path has no handle left: the first free stream stays for the next
        // request, the other free ones go; then the free streams let go longest ago go while there
        // are too many or they keep too many bytes.
        void LetGo(const std::string& path);
        // The free entry is handed out again.
        void Unlist(CacheEntry& entry);

    private:
        void List(const std::string& path, CacheEntries::iterator entry);
        CacheEntries::iterator Erase(CacheEntries& entries, CacheEntries::iterator entry);
        void TrimFreeEntries();
    };
    // A stream opened for a request, with what it keeps.
    struct OpenedStream
    {
        audiere::OutputStreamPtr stream;
        audiere::DecodedSoundPtr decoded;
        std::size_t bytes = 0;
    };

    // A file the reader refused, and the package it came from.
    struct Refusal
    {
        boost::weak_ptr<Package> package;
        // Refused only as a sound decoded whole: a streamed play may open it.
        bool wholeOnly = false;
    };

    // A new stream of the path: one more of the decoded sound that the path's streams share, else
    // one opened from the file (decoded is then set for a sound decoded whole).
    OpenedStream OpenStream(const std::string& path, bool streaming, const CacheEntries& entries);
    OpenedStream OpenSound(const std::string& path, bool streaming);
    CacheEntry* FindFreeEntry(CacheEntries& entries) const;
    // True for a refusal that still holds: the file comes from the package that it was refused from.
    bool IsRefused(const std::string& path, bool streaming);

    audiere::AudioDevicePtr device;
    std::shared_ptr<Cache> soundCache = std::make_shared<Cache>();
    std::map<std::string, Refusal> refusals;
    const Storage* storage;
};

} // namespace Kavo
