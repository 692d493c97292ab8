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
    if (stream.GetSize() > static_cast<std::uint32_t>(INT_MAX))
        return nullptr;
    return audiere::CreateMemoryFile(stream.GetData(), static_cast<int>(stream.GetSize()));
}

} // namespace

AudioManager::SoundHandle::SoundHandle(const audiere::OutputStreamPtr& stream, const std::shared_ptr<int>& useCount)
    : stream(stream), useCount(useCount)
{
    Take();
}

AudioManager::SoundHandle::SoundHandle(const SoundHandle& other) : stream(other.stream), useCount(other.useCount)
{
    Take();
}

AudioManager::SoundHandle& AudioManager::SoundHandle::operator=(const SoundHandle& other)
{
    if (this != &other)
    {
        Release();
        stream = other.stream;
        useCount = other.useCount;
        Take();
    }
    return *this;
}

AudioManager::SoundHandle::~SoundHandle() { Release(); }

void AudioManager::SoundHandle::Take()
{
    if (useCount)
        ++*useCount;
}

void AudioManager::SoundHandle::Release()
{
    if (useCount)
        --*useCount;
    useCount.reset();
    stream = nullptr;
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
    soundCache.clear();
    // Objects that scripts still hold may keep streams, and so the device, alive: closing it here
    // releases every source before the context and the device, on this thread, before exit.
    audiere::CloseDevice(device);
    device = nullptr;
}

AudioManager::SoundHandle AudioManager::GetSound(const std::string& path, bool streaming)
{
    CacheEntries& entries = soundCache[path];
    CacheEntry* chosen = FindFreeEntry(entries);
    if (chosen)
        chosen->stream->reset();
    else
    {
        audiere::OutputStreamPtr stream = IsRefused(path, streaming) ? nullptr : OpenSound(path, streaming);
        if (!stream)
        {
            if (entries.empty())
                soundCache.erase(path);
            return SoundHandle();
        }
        chosen = &entries.emplace_back();
        chosen->stream = stream;
    }
    chosen->stream->play();
    return SoundHandle(chosen->stream, chosen->useCount);
}

AudioManager::CacheEntry* AudioManager::FindFreeEntry(CacheEntries& entries) const
{
    for (CacheEntry& entry : entries)
        if (*entry.useCount == 0)
            return &entry;
    return nullptr;
}

bool AudioManager::IsRefused(const std::string& path, bool streaming)
{
    const auto found = refusals.find(path);
    if (found == refusals.end())
        return false;
    if (streaming && found->second.wholeOnly)
        return false;
    const boost::shared_ptr<Package> package = found->second.package.lock();
    if (package && storage && storage->GetPackageContainingFile(path) == package)
        return true;
    refusals.erase(found);
    return false;
}

audiere::OutputStreamPtr AudioManager::OpenSound(const std::string& path, bool streaming)
{
    Storage::OpenedFile file;
    if (storage)
        file = storage->OpenFile(path);
    if (!file.second)
    {
        WriteErrorRow("Sound file not found: " + path);
        return nullptr;
    }
    audiere::FilePtr memoryFile = CreateMemoryFile(*file.second);
    audiere::SampleSourcePtr source = memoryFile ? audiere::OpenSampleSource(memoryFile, audiere::FF_AUTODETECT) : nullptr;
    if (!source)
    {
        WriteErrorRow("Can not open sound source: " + path);
        refusals[path] = {file.first, false};
        return nullptr;
    }
    audiere::OpenSoundFailure failure = audiere::OpenSoundFailure::None;
    audiere::OutputStreamPtr stream = audiere::OpenSound(device, source, streaming, &failure);
    if (failure == audiere::OpenSoundFailure::TooLongToDecode)
    {
        WriteErrorRow("Sound too long to play unstreamed: " + path + " decodes to more than " +
                      std::to_string(audiere::MaxDecodedSoundBytes >> 20) + " MiB of samples; it is not played");
        refusals[path] = {file.first, true};
    }
    else if (!stream)
    {
        WriteErrorRow("Can not open sound: " + path);
        if (failure == audiere::OpenSoundFailure::UnsupportedFormat)
            refusals[path] = {file.first, false};
    }
    return stream;
}

} // namespace Kavo
