/*
 * Loads a model's textures ahead of use: files are decoded on several threads, then textures are
 * created on the calling thread alone. The threads share one job and draw names from its counter;
 * the caller draws too, then waits until all names are counted as done. Record i belongs to name i
 * throughout.
 */
#include "Kavo/object/ModelTexturePreload.h"

#include "Kavo/application/WorkerPool.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/Storage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Kavo
{

namespace
{

using TextureInfo = TextureDecoder::TextureInfo;

// Shared by the calling thread and the workers. A worker task may start after the names are all
// taken (it waited behind a busy worker); it then finds nothing to do and only drops its share.
struct DecodeJob
{
    explicit DecodeJob(const std::vector<std::string>& names) : names(names), records(names.size()) {}

    const std::vector<std::string> names;
    std::vector<TextureInfo> records;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t done = 0;
};

void DecodeWhileNamesLeft(DecodeJob& job)
{
    for (;;)
    {
        // Each index goes to one thread, so records need no lock while being filled. The counter
        // may pass the end: 3 names and 2 threads leave it at 5.
        const std::size_t index = job.next.fetch_add(1);
        if (index >= job.names.size())
            return;
        if (!TextureHandle::IsLoaded(job.names[index]))
            job.records[index] = DecodeTextureFile(job.names[index]);
        // Names already loaded count as well, or the caller would wait forever. The lock also
        // makes the finished record visible to the caller.
        std::lock_guard<std::mutex> lock(job.mutex);
        if (++job.done == job.names.size())
            job.allDone.notify_all();
    }
}

std::size_t CountHelpers(const std::vector<std::string>& names, WorkerPool* pool, unsigned processorCount)
{
    if (!pool || processorCount <= 1 || names.size() <= 1)
        return 0;
    // The caller decodes too, hence both subtractions: 8 processors, 4 workers and 3 names give
    // min(7, 4, 2) = 2 helpers.
    return std::min({std::size_t(processorCount - 1), pool->GetWorkerCount(), names.size() - 1});
}

} // namespace

std::vector<TextureInfo> DecodeTextures(const std::vector<std::string>& names, WorkerPool* pool,
                                        unsigned processorCount)
{
    auto job = std::make_shared<DecodeJob>(names);
    const std::size_t helpers = CountHelpers(names, pool, processorCount);
    for (std::size_t i = 0; i < helpers; ++i)
        pool->RunInParallel([job] { DecodeWhileNamesLeft(*job); });
    DecodeWhileNamesLeft(*job);
    std::unique_lock<std::mutex> lock(job->mutex);
    job->allDone.wait(lock, [&job] { return job->done == job->names.size(); });
    // A task starting late reads only the counter and the names, so the records can be moved out.
    return std::move(job->records);
}

std::vector<TextureHandle> PreloadModelTextures(const std::string& modelPath)
{
    std::vector<TextureHandle> handles;
    const Storage* storage = GetDataServices().storage;
    if (!storage)
        return handles;
    const Storage::PackagePtr package =
        storage->GetPackageContainingFile(modelPath + GetModelFileExtension());
    if (!package)
        return handles;
    const std::vector<std::string> names = GetTexturesPathsInFolder(modelPath, package.get());
    if (names.empty())
        return handles;
    std::vector<TextureInfo> records =
        DecodeTextures(names, GetDataServices().workers, std::thread::hardware_concurrency());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        TextureInfo record = std::move(records[i]);
        // Asked again because the answer may have changed since decoding.
        if (!record.HasPixels() || TextureHandle::IsLoaded(names[i]))
            continue;
        if (RenderTexture* texture = CreateTextureFromInfo(record))
            handles.push_back(TextureHandle::Adopt(names[i], texture));
    }
    return handles;
}

} // namespace Kavo
