// Loads a folder of 64 PNG textures (256 x 256, RGBA) serially through the resource cache and in
// parallel through LoadTexturesInParallel, and prints both times. Textures are plain memory
// textures, so the figures are file reading, decoding and copying, without a device.

#include "Kavo/application/WorkerPool.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Storage.h"

#include <FreeImage.h>
#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
// All 64 files share the size and the gradient formulas; only the red channel changes from one to
// the next.
constexpr int TextureCount = 64;
constexpr int Side = 256;

// Stands in for a device texture: an upload costs one copy of the bytes plus the alpha mask, which
// is what the printed times then contain.
class MemoryTexture : public Kavo::RenderTexture
{
public:
    MemoryTexture(const Kavo::IntegerVector& size, int format, unsigned bits) : RenderTexture(size, format, bits, false) {}
    bool Upload(const Kavo::IntegerVector& uploadSize, int format, unsigned bits, const void* data, unsigned count,
                const void* palette) override
    {
        // The mask is built from the caller's data rather than the copy, so the pointer has to
        // stay valid for the whole call. The bytes are stored whatever Matches answers; its result
        // only tells the caller whether size, format and bits agree with the texture.
        const auto* bytes = static_cast<const unsigned char*>(data);
        pixels.assign(bytes, bytes + count);
        BuildAlphaMask(uploadSize, format, data, palette);
        return Matches(uploadSize, format, bits);
    }
    std::vector<unsigned char> pixels;
};

// Gradients with a soft alpha edge: compressible like game art, not trivially.
void WriteTextures(const boost::filesystem::path& folder)
{
    boost::filesystem::create_directories(folder / "Textures");
    for (int i = 0; i < TextureCount; ++i)
    {
        FIBITMAP* bitmap = FreeImage_Allocate(Side, Side, 32);
        for (int y = 0; y < Side; ++y)
        {
            BYTE* pixel = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < Side; ++x, pixel += 4)
            {
                // The casts keep the low 8 bits, so the gradients wrap instead of saturating: in
                // file 63, x = 200 gives 263, stored as 7. Blue reaches 255 * 255 >> 6 = 1016 and
                // is stored as 248.
                pixel[FI_RGBA_RED] = static_cast<BYTE>(x + i);
                pixel[FI_RGBA_GREEN] = static_cast<BYTE>(y * 3);
                pixel[FI_RGBA_BLUE] = static_cast<BYTE>((x * y) >> 6);
                // Alpha climbs 0, 16, ... 240 over the first 16 columns and is 255 from column 16
                // on.
                pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(x < 16 ? x * 16 : 255);
            }
        }
        const std::string name = (folder / "Textures" / ("t" + std::to_string(i) + ".png")).string();
        FreeImage_Save(FIF_PNG, bitmap, name.c_str(), PNG_DEFAULT);
        FreeImage_Unload(bitmap);
    }
}

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double LoadSerially(const std::vector<std::string>& paths)
{
    const Clock::time_point start = Clock::now();
    std::vector<Kavo::TextureHandle> handles;
    for (const std::string& path : paths)
        handles.emplace_back(path);
    // Taken while the handles are still alive, so releasing the textures on return stays out of
    // the figure.
    const double elapsed = Milliseconds(Clock::now() - start);
    return elapsed;
}

// Wall time until the callback, and the part of it spent on the main thread in frames.
std::pair<double, double> LoadInParallel(const std::vector<std::string>& paths, Kavo::WorkerPool& pool)
{
    // The callback fills this vector through a reference, so it has to run before the function
    // returns. The loop below reads it without a lock, which holds only if the callback runs on
    // this thread. The wait ends once a handle is stored, so the paths must not be empty.
    std::vector<Kavo::TextureHandle> handles;
    Clock::duration mainThread{};
    const Clock::time_point start = Clock::now();
    Clock::time_point frame = Clock::now();
    Kavo::LoadTexturesInParallel(paths, [&handles](const std::vector<Kavo::TextureHandle>& loaded) { handles = loaded; });
    // Starting the load is main thread work too, so it is counted before the first frame.
    mainThread += Clock::now() - frame;
    while (handles.empty())
    {
        // The sleep stands for the rest of a frame: it counts in the wall time but not in the main
        // thread's share, and the callback can be noticed up to a sleep late.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        frame = Clock::now();
        pool.StartIdleWorkers();
        pool.RunMainThreadTasks();
        mainThread += Clock::now() - frame;
    }
    return {Milliseconds(Clock::now() - start), Milliseconds(mainThread)};
}

} // namespace

int main()
{
    // Each % becomes a random hexadecimal digit, so runs at the same time get folders of their
    // own.
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("kavo-bench-%%%%-%%%%");
    FreeImage_Initialise(FALSE);
    WriteTextures(folder);

    Kavo::Storage storage;
    storage.Mount(folder, true);
    Kavo::TextureDecoderList decoders;
    // hardware_concurrency may return 0 when the count is unknown; the pool then gets one worker.
    Kavo::WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()));
    // The services keep plain pointers to locals of main, so they are reset below before those
    // locals are destroyed.
    Kavo::GetDataServices().storage = &storage;
    Kavo::GetDataServices().workers = &pool;
    Kavo::GetTextureServices().decoders = &decoders;
    Kavo::GetTextureServices().createTexture = [](const Kavo::IntegerVector& size, int format, unsigned bits) {
        return new MemoryTexture(size, format, bits);
    };

    const std::vector<std::string> paths = Kavo::GetTexturesPathsInFolder("Textures", nullptr);
    std::printf("%zu PNG textures of %d x %d, best of 5 runs\n", paths.size(), Side, Side);
    // Larger than a run can take, so the first run replaces all three.
    double serial = 1e30, parallel = 1e30, mainThread = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        serial = std::min(serial, LoadSerially(paths));
        const auto [wall, main] = LoadInParallel(paths, pool);
        parallel = std::min(parallel, wall);
        // Each minimum is kept on its own, so the main thread's share may come from another run
        // than the best wall time.
        mainThread = std::min(mainThread, main);
    }
    std::printf("serial (main thread):     %8.1f ms\n", serial);
    std::printf("parallel (until callback): %7.1f ms, of which on the main thread %.1f ms\n", parallel, mainThread);

    // The workers stop first, while the storage and decoders they may be using are still set.
    pool.Shutdown();
    Kavo::GetTextureServices() = Kavo::TextureServices();
    Kavo::GetDataServices() = Kavo::DataServices();
    FreeImage_DeInitialise();
    boost::filesystem::remove_all(folder);
    return 0;
}
