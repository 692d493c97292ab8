/*
 * Plays sounds by path through a cache of open streams, each sharing a count with its handles. A
 * request takes a free stream of the path, or else opens one from the path's decoded copy or from
 * the file. When the count falls to zero, the last handle tells the cache, which keeps one free
 * stream for the path and trims the free order from its oldest end. The free order, the listed
 * flags and the byte total describe the same set, so List and Unlist change all three together.
 */
#include "Kavo/render/AudioManager.h"

#include "Kavo/application/Log.h"
#include "Kavo/resources/Storage.h"
#include "platform/win32/Windows.h"

#include <climits>
#include <string>

namespace Kavo
{
namespace
{

constexpr WORD BrightRedText = 0x0C;
constexpr WORD GreyText = 7;

// The colour belongs to the console and not to the row, so without the second call everything
// printed afterwards would stay red. It goes back to a fixed grey, whatever colour was set before.
void WriteErrorRow(const std::string& message)
{
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleTextAttribute(console, BrightRedText);
    GetLog()->WriteError(message);
    SetConsoleTextAttribute(console, GreyText);
}

void ShowMessageBox(const std::wstring& caption, const std::wstring& text)
{
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

audiere::FilePtr CreateMemoryFile(const MemoryStream& stream)
{
    // The size is unsigned but the reader takes an int: 2147483648 bytes would arrive as a
    // negative length. The null result makes the caller report and refuse the file like any other
    // unreadable one.
    if (stream.GetSize() > static_cast<std::uint32_t>(INT_MAX))
        return nullptr;
    return audiere::CreateMemoryFile(stream.GetData(), static_cast<int>(stream.GetSize()));
}

// A sound decoded whole is decoded into a sound that later streams of its path share.
audiere::OutputStreamPtr OpenDecodedOrStreamed(const audiere::AudioDevicePtr& device,
                                               const audiere::SampleSourcePtr& source, bool streaming,
                                               audiere::DecodedSoundPtr& decoded,
                                               audiere::OpenSoundFailure& failure)
{
    if (streaming)
        return audiere::OpenSound(device, source, true, &failure);
    decoded = audiere::DecodeSound(device, source, &failure);
    audiere::OutputStreamPtr stream = audiere::OpenSound(decoded);
    if (!stream)
    {
        // Without a stream the decoded copy is dropped too. A failure still at None means that
        // decoding reported nothing, so the caller gets a reason that it does not record as a
        // refusal, and the next request tries again.
        decoded = nullptr;
        if (failure == audiere::OpenSoundFailure::None)
            failure = audiere::OpenSoundFailure::Unplayable;
    }
    return stream;
}

} // namespace

AudioManager::SoundHandle::SoundHandle(const audiere::OutputStreamPtr& stream, const std::shared_ptr<Use>& use)
    : stream(stream), use(use)
{
    Take();
}

AudioManager::SoundHandle::SoundHandle(const SoundHandle& other) : stream(other.stream), use(other.use)
{
    Take();
}

AudioManager::SoundHandle& AudioManager::SoundHandle::operator=(const SoundHandle& other)
{
    // On self-assignment, Release would empty the very handle that is about to be copied.
    if (this != &other)
    {
        Release();
        stream = other.stream;
        use = other.use;
        Take();
    }
    return *this;
}

AudioManager::SoundHandle::~SoundHandle() { Release(); }

void AudioManager::SoundHandle::Take()
{
    // An empty handle has no Use and counts nothing. The count is a plain int, so handles of one
    // stream must not be copied or dropped on several threads at once.
    if (use)
        ++use->count;
}

void AudioManager::SoundHandle::Release()
{
    // Moving the Use out leaves the handle empty before the cache is told. The local pointer also
    // keeps the path string alive while LetGo, which gets it by reference, may erase the entry
    // that shares it.
    const std::shared_ptr<Use> released = std::move(use);
    stream = nullptr;
    if (!released || --released->count != 0)
        return;
    if (const std::shared_ptr<Cache> cache = released->cache.lock())
        cache->LetGo(released->path);
}

void AudioManager::Cache::LetGo(const std::string& path)
{
    const auto found = paths.find(path);
    if (found == paths.end())
        return;
    CacheEntries& entries = found->second;
    bool keptOne = false;
    for (auto entry = entries.begin(); entry != entries.end();)
    {
        // With two streams of a path, the first already free and the second just released, the
        // first keeps its old place in the free order and the second is erased.
        if (entry->use->count != 0)
            ++entry;
        else if (!keptOne)
        {
            keptOne = true;
            if (!entry->listedFree)
                List(path, entry);
            ++entry;
        }
        else
            entry = Erase(entries, entry);
    }
    TrimFreeEntries();
}

void AudioManager::Cache::List(const std::string& path, CacheEntries::iterator entry)
{
    // The entry must not be listed yet, or its bytes would be counted twice. The stored iterator
    // lets Unlist remove it without a search, and stays valid while other places are erased.
    entry->freePlace = freeOrder.insert(freeOrder.end(), FreeEntry{path, entry});
    entry->listedFree = true;
    freeBytes += entry->bytes;
}

void AudioManager::Cache::Unlist(CacheEntry& entry)
{
    // Erase also passes entries that were never listed, such as a path's second free stream; their
    // bytes were never added.
    if (!entry.listedFree)
        return;
    freeOrder.erase(entry.freePlace);
    entry.listedFree = false;
    freeBytes -= entry.bytes;
}

AudioManager::CacheEntries::iterator AudioManager::Cache::Erase(CacheEntries& entries, CacheEntries::iterator entry)
{
    // The free order holds an iterator to the entry, so it must leave that list before it is
    // destroyed.
    Unlist(*entry);
    return entries.erase(entry);
}

void AudioManager::Cache::TrimFreeEntries()
{
    // A single free entry can exceed the limit by itself: one of 5 MiB is erased although nothing
    // else is free.
    while (!freeOrder.empty() && (freeOrder.size() > MaxFreeStreams || freeBytes > MaxFreeBytes))
    {
        // This is a copy because Erase removes the front element itself. A listed entry is still
        // in its path's list, so the lookup below finds it.
        const FreeEntry oldest = freeOrder.front();
        const auto found = paths.find(oldest.path);
        CacheEntries& entries = found->second;
        Erase(entries, oldest.entry);
        if (entries.empty())
            paths.erase(found);
    }
}

AudioManager::AudioManager(const Storage* storage, MessageShower showMessage)
    : device(audiere::OpenDevice("")), storage(storage)
{
    if (device)
        return;
    if (!showMessage)
        showMessage = ShowMessageBox;
    showMessage(L"Warning", L"Sound Card not detected. The game will continue without audio.");
}

AudioManager::~AudioManager()
{
    // Handles hold the cache only weakly, so this destroys it, and a handle released later finds
    // no cache to tell.
    soundCache.reset();
    // Objects that scripts still hold may keep streams, and so the device, alive: closing it here
    // releases every source before the context and the device, on this thread, before exit.
    audiere::CloseDevice(device);
    device = nullptr;
}

AudioManager::SoundHandle AudioManager::GetSound(const std::string& path, bool streaming)
{
    // This adds an empty list for a new path; it is taken out again below if nothing opens.
    CacheEntries& entries = soundCache->paths[path];
    CacheEntry* chosen = FindFreeEntry(entries);
    if (chosen)
    {
        // An entry in use must not stay in the free order, or trimming could erase it under its
        // handle. A free stream is reused however it was opened: the streaming argument matters
        // only for a new one.
        soundCache->Unlist(*chosen);
        chosen->stream->reset();
    }
    else
    {
        OpenedStream opened = OpenStream(path, streaming, entries);
        if (!opened.stream)
        {
            if (entries.empty())
                soundCache->paths.erase(path);
            return SoundHandle();
        }
        chosen = &entries.emplace_back();
        chosen->stream = opened.stream;
        chosen->decoded = opened.decoded;
        chosen->bytes = opened.bytes;
        chosen->use = std::make_shared<Use>();
        // The link is weak because the cache owns the entry and the entry owns its Use; a strong
        // one would form a cycle that keeps the cache alive.
        chosen->use->cache = soundCache;
        chosen->use->path = path;
    }
    chosen->stream->play();
    return SoundHandle(chosen->stream, chosen->use);
}

std::size_t AudioManager::GetCachedStreamCount(const std::string& path) const
{
    const auto found = soundCache->paths.find(path);
    return found == soundCache->paths.end() ? 0 : found->second.size();
}

AudioManager::OpenedStream AudioManager::OpenStream(const std::string& path, bool streaming,
                                                    const CacheEntries& entries)
{
    // The decoded copy comes first because it needs neither the file nor the refusal check.
    // Streamed entries have none and are passed over.
    if (!streaming)
        for (const CacheEntry& entry : entries)
            if (entry.decoded)
                return OpenedStream{audiere::OpenSound(entry.decoded), entry.decoded, entry.bytes};
    return IsRefused(path, streaming) ? OpenedStream() : OpenSound(path, streaming);
}

AudioManager::CacheEntry* AudioManager::FindFreeEntry(CacheEntries& entries) const
{
    for (CacheEntry& entry : entries)
        if (entry.use->count == 0)
            return &entry;
    return nullptr;
}

bool AudioManager::IsRefused(const std::string& path, bool streaming)
{
    const auto found = refusals.find(path);
    if (found == refusals.end())
        return false;
    // The record is left in place, so whole plays of the file are still refused afterwards.
    if (streaming && found->second.wholeOnly)
        return false;
    // A package that is gone locks to null, which ends the refusal just as a file now found in
    // another package does. The record is then erased and the file is read anew.
    const boost::shared_ptr<Package> package = found->second.package.lock();
    if (package && storage && storage->GetPackageContainingFile(path) == package)
        return true;
    refusals.erase(found);
    return false;
}

AudioManager::OpenedStream AudioManager::OpenSound(const std::string& path, bool streaming)
{
    Storage::OpenedFile file;
    if (storage)
        file = storage->OpenFile(path);
    if (!file.second)
    {
        // No refusal is recorded here, so each request for a missing file searches again and
        // writes this row again.
        WriteErrorRow("Sound file not found: " + path);
        return {};
    }
    audiere::FilePtr memoryFile = CreateMemoryFile(*file.second);
    audiere::SampleSourcePtr source = memoryFile ? audiere::OpenSampleSource(memoryFile, audiere::FF_AUTODETECT) : nullptr;
    if (!source)
    {
        WriteErrorRow("Can not open sound source: " + path);
        refusals[path] = {file.first, false};
        return {};
    }
    audiere::OpenSoundFailure failure = audiere::OpenSoundFailure::None;
    OpenedStream opened;
    opened.stream = OpenDecodedOrStreamed(device, source, streaming, opened.decoded, failure);
    // These bytes count towards the free limit. Streams sharing a decoded copy each carry its full
    // size, but a path keeps only one free stream, so the copy is counted once.
    opened.bytes = opened.decoded ? opened.decoded->getSize() : std::size_t(file.second->GetSize());
    if (failure == audiere::OpenSoundFailure::TooLongToDecode)
    {
        WriteErrorRow("Sound too long to play unstreamed: " + path + " decodes to more than " +
                      std::to_string(audiere::MaxDecodedSoundBytes >> 20) + " MiB of samples; it is not played");
        refusals[path] = {file.first, true};
    }
    else if (!opened.stream)
    {
        WriteErrorRow("Can not open sound: " + path);
        // Only an unsupported format is remembered, for streamed and whole plays alike; after
        // another failure the next request reads the file again.
        if (failure == audiere::OpenSoundFailure::UnsupportedFormat)
            refusals[path] = {file.first, false};
    }
    return opened;
}

} // namespace Kavo
