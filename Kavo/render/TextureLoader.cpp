#include "Kavo/render/TextureLoader.h"

#include "Kavo/application/WorkerPool.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ResourceRegistry.h"
#include "Kavo/resources/Storage.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>

namespace Kavo
{

namespace
{

using TextureInfo = TextureDecoder::TextureInfo;

// A texture file opened from a package, with the name it was opened by.
struct OpenedFile
{
    std::string name;
    std::unique_ptr<MemoryStream> stream;
};

// The file of path + the first extension that some package holds.
OpenedFile OpenWithFirstExtension(const Storage& storage, const std::string& path)
{
    for (const std::string& extension : GetTextureFileExtensions())
    {
        const std::string name = path + extension;
        if (Storage::PackagePtr package = storage.GetPackageContainingFile(name))
            return {name, package->OpenFile(name)};
    }
    return {};
}

OpenedFile OpenTextureFile(const std::string& path)
{
    const Storage* storage = GetDataServices().storage;
    if (!storage)
        return {};
    if (boost::filesystem::path(path).has_extension())
        return {path, storage->OpenFile(path).second};
    return OpenWithFirstExtension(*storage, path);
}

TextureInfo DecodeWithFirstExtension(const Storage* storage, const TextureDecoderList* decoders,
                                     const std::string& path)
{
    if (!storage || !decoders)
        return TextureInfo();
    const OpenedFile file = OpenWithFirstExtension(*storage, path);
    return file.stream ? decoders->Decode(*file.stream, file.name) : TextureInfo();
}

bool IsTextureFileName(const std::string& name)
{
    const std::vector<std::string>& extensions = GetTextureFileExtensions();
    const std::string extension = boost::filesystem::path(name).extension().string();
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

void AddFilesInFolder(const Package& package, const std::string& folder, std::set<std::string>& names)
{
    std::vector<std::string> files;
    if (package.DirectoryExists(folder) && package.GetFilesRecursive(folder, files))
        names.insert(files.begin(), files.end());
}

// What travels from the main thread to a worker and back. The callback is touched on the main
// thread only: the worker never calls, copies or destroys it.
struct ParallelLoad
{
    std::vector<std::string> paths;
    std::vector<TextureInfo> records;
    TexturesLoadedCallback onLoaded;
    std::atomic<std::size_t> unfinishedShares{0};
};

// Decodes every shareCount-th path from first on; each share writes only its own records.
void DecodeShare(ParallelLoad& load, const Storage* storage, const TextureDecoderList* decoders,
                 std::size_t first, std::size_t shareCount)
{
    for (std::size_t i = first; i < load.paths.size(); i += shareCount)
        load.records[i] = DecodeWithFirstExtension(storage, decoders, load.paths[i]);
}

// Main thread: a texture the cache holds by now wins over the decoded record.
void EnterAll(ParallelLoad& load)
{
    std::vector<TextureHandle> handles;
    handles.reserve(load.paths.size());
    for (std::size_t i = 0; i < load.paths.size(); ++i)
    {
        TextureHandle cached = TextureHandle::Find(load.paths[i]);
        if (!cached.IsEmpty())
        {
            handles.push_back(cached);
            continue;
        }
        const TextureInfo& record = load.records[i];
        handles.push_back(
            TextureHandle::Adopt(load.paths[i], record.HasPixels() ? CreateTextureFromInfo(record) : nullptr));
        load.records[i] = TextureInfo();
    }
    TexturesLoadedCallback onLoaded = std::move(load.onLoaded);
    load.onLoaded = nullptr;
    if (onLoaded)
        onLoaded(handles);
}

} // namespace

TextureServices& GetTextureServices()
{
    static TextureServices services;
    return services;
}

const std::vector<std::string>& GetTextureFileExtensions()
{
    static const std::vector<std::string> extensions = {".png", ".jpg", ".dds", ".tga", ".dib", ".bmp"};
    return extensions;
}

std::uint64_t GetTextureMemoryUsage()
{
    std::uint64_t bytes = 0;
    ResourceRegistry<RenderTexture>::Instance().ForEachResource(
        [&bytes](const RenderTexture& texture) { bytes += texture.GetMemorySize(); });
    return bytes;
}

RenderTexture* LoadTexture(const std::string& path)
{
    const TextureDecoderList* decoders = GetTextureServices().decoders;
    if (!decoders)
        return nullptr;
    const OpenedFile file = OpenTextureFile(path);
    return file.stream ? decoders->LoadTexture(*file.stream, file.name) : nullptr;
}

void DeleteRenderTexture(RenderTexture* texture)
{
    if (RenderSystem* renderSystem = GetTextureServices().renderSystem)
        renderSystem->ForgetTexture(texture);
    delete texture;
}

TextureInfo DecodeTextureFile(const std::string& path)
{
    return DecodeWithFirstExtension(GetDataServices().storage, GetTextureServices().decoders, path);
}

RenderTexture* CreateTextureFromInfo(const TextureInfo& info)
{
    const TextureServices& services = GetTextureServices();
    if (!info.HasPixels() || (!services.createTexture && !services.renderSystem))
        return nullptr;
    std::unique_ptr<RenderTexture> texture(
        services.createTexture ? services.createTexture(info.size, info.pixelFormat, info.bitsPerPixel)
                               : services.renderSystem->CreateTexture(info.size, info.pixelFormat, info.bitsPerPixel));
    if (!texture || !texture->Upload(info.size, info.pixelFormat, info.bitsPerPixel, info.pixels->data(),
                                     info.byteSize, info.palette.data()))
        return nullptr;
    return texture.release();
}

std::vector<std::string> GetTexturesPathsInFolder(const std::string& folder, const Package* package)
{
    std::set<std::string> names;
    if (package)
        AddFilesInFolder(*package, folder, names);
    else if (const Storage* storage = GetDataServices().storage)
        for (const Storage::PackagePtr& mounted : storage->GetPackages())
            AddFilesInFolder(*mounted, folder, names);

    std::vector<std::string> paths;
    for (const std::string& name : names)
        if (IsTextureFileName(name))
            paths.push_back((boost::filesystem::path(folder) / name).replace_extension().generic_string());
    return paths;
}

void LoadTexturesInParallel(const std::vector<std::string>& paths, TexturesLoadedCallback onLoaded)
{
    auto load = std::make_shared<ParallelLoad>();
    load->paths = paths;
    load->records.resize(paths.size());
    load->onLoaded = std::move(onLoaded);
    const Storage* storage = GetDataServices().storage;
    const TextureDecoderList* decoders = GetTextureServices().decoders;
    WorkerPool* pool = GetDataServices().workers;
    if (!pool)
    {
        DecodeShare(*load, storage, decoders, 0, 1);
        EnterAll(*load);
        return;
    }
    // Decoding is spread over the workers; the share that finishes last hands the batch back.
    const std::size_t shareCount = std::max<std::size_t>(1, std::min(pool->GetWorkerCount(), paths.size()));
    load->unfinishedShares = shareCount;
    for (std::size_t share = 0; share < shareCount; ++share)
    {
        pool->RunInParallel([load, storage, decoders, pool, share, shareCount] {
            DecodeShare(*load, storage, decoders, share, shareCount);
            if (--load->unfinishedShares == 0)
                pool->RunInMainThread([load] { EnterAll(*load); });
        });
    }
}

} // namespace Kavo
