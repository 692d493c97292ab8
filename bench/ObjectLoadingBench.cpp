// Loads a scene of 2,000 objects from XML models whose components name 64 distinct PNG textures
// (256 x 256, RGBA) below the scene's folder, once with the textures loaded one by one as the
// components ask for them and once with the parallel preload of CreateObject, and prints the time
// per object and the speed-up. Textures are plain memory textures, so the figures are file
// reading, XML, object building, decoding and copying, without a device. Each run starts with
// fresh models and an empty texture cache.

#include "Kavo/application/WorkerPool.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/ModelTexturePreload.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include <FreeImage.h>
#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int ObjectCount = 2000; // the scene and its children
// More models than textures, so each texture is shared: 250 items over 64 textures means three or
// four models name the same one.
constexpr int ItemModelCount = 250;
constexpr int TextureCount = 64;
// One texture is 256 x 256 x 4 = 262144 bytes decoded, so the set of 64 takes 16 MiB.
constexpr int Side = 256;
constexpr int Runs = 5;

// Stands in for a device texture: an upload costs a copy of the pixels and the building of the
// alpha mask, nothing more.
class MemoryTexture : public Kavo::RenderTexture
{
public:
    MemoryTexture(const Kavo::IntegerVector& size, int format, unsigned bits)
        : RenderTexture(size, format, bits, false)
    {
    }
    // Replaces the earlier pixels with count bytes from data, which must hold that many. The
    // result tells whether the upload agrees with the size, format and depth given at
    // construction.
    bool Upload(const Kavo::IntegerVector& uploadSize, int format, unsigned bits, const void* data,
                unsigned count, const void* palette) override
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        pixels.assign(bytes, bytes + count);
        BuildAlphaMask(uploadSize, format, data, palette);
        return Matches(uploadSize, format, bits);
    }
    std::vector<unsigned char> pixels;
};

// What a sprite component does with its texture: holds the one its record names.
class TextureHolder : public Kavo::Components::IComponent
{
public:
    TextureHolder(Kavo::Object& owner, const Kavo::DataStorage& data)
        : IComponent(owner, data), texture(data.GetPath("Texture"))
    {
    }
    int GetUsedmemory() const override { return GetBaseUsedMemory(); }
    std::string GetType() const override { return "Bench::TextureHolder"; }

    // Built from the path in the component's record, and keeps the texture in use for as long as
    // the component lives; destroying the scene therefore lets go of its textures.
    Kavo::TextureHandle texture;
};

// Creates missing parent folders first; folders that already exist are no error, so the items can
// share one.
void WriteText(const boost::filesystem::path& file, const std::string& text)
{
    boost::filesystem::create_directories(file.parent_path());
    boost::filesystem::ofstream(file) << text;
}

// Gradients with a soft alpha edge: compressible like game art, not trivially.
void WriteTexture(const boost::filesystem::path& file, int seed)
{
    boost::filesystem::create_directories(file.parent_path());
    FIBITMAP* bitmap = FreeImage_Allocate(Side, Side, 32);
    for (int y = 0; y < Side; ++y)
    {
        BYTE* pixel = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < Side; ++x, pixel += 4)
        {
            // The casts keep the low eight bits, so the gradients wrap: x = 255 with seed 63 is
            // 318 and is stored as 62. The seed shifts the red channel and makes the 64 images
            // differ.
            pixel[FI_RGBA_RED] = static_cast<BYTE>(x + seed);
            pixel[FI_RGBA_GREEN] = static_cast<BYTE>(y * 3);
            pixel[FI_RGBA_BLUE] = static_cast<BYTE>((x * y) >> 6);
            // Alpha rises in steps of 16 over the first 16 columns, from 0 to 240 at x = 15, and
            // is 255 from there on.
            pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(x < 16 ? x * 16 : 255);
        }
    }
    FreeImage_Save(FIF_PNG, bitmap, file.string().c_str(), PNG_DEFAULT);
    FreeImage_Unload(bitmap);
}

// Scene.xml lists 1,999 children drawn from 250 item models; item i names texture i % 64.
void WriteScene(const boost::filesystem::path& folder)
{
    std::string scene = "<Model TYPE=\"Kavo::Object\">\n\t<Array NAME=\"Children\">\n";
    // Starts at 1 because the scene itself is one of the 2000 objects. Item1 to Item249 are listed
    // eight times each and Item0 seven times, which makes 1999.
    for (int i = 1; i < ObjectCount; ++i)
        scene += "\t\t<Value>*/Items/Item" + std::to_string(i % ItemModelCount) + "</Value>\n";
    scene += "\t</Array>\n</Model>\n";
    WriteText(folder / "Scene.xml", scene);
    // The remainder spreads the textures over the items: Item70 names t6, the same texture as
    // Item6.
    for (int i = 0; i < ItemModelCount; ++i)
        WriteText(folder / "Scene" / "Items" / ("Item" + std::to_string(i) + ".xml"),
                  "<Model TYPE=\"Kavo::Object\">\n\t<Data NAME=\"Components\">\n"
                  "\t\t<Data NAME=\"Picture\" Type=\"Bench::TextureHolder\" Texture=\"Scene/Textures/t" +
                      std::to_string(i % TextureCount) + "\"/>\n\t</Data>\n</Model>\n");
    for (int i = 0; i < TextureCount; ++i)
        WriteTexture(folder / "Scene" / "Textures" / ("t" + std::to_string(i) + ".png"), i);
}

// Counts the object itself plus its whole subtree by recursion. The object must not be null; one
// without a child list counts as 1.
int CountObjects(const Kavo::ObjectPtr& object)
{
    int count = 1;
    if (const Kavo::Object::Children* children = object->GetChildren())
        for (const Kavo::ObjectPtr& child : *children)
            count += CountObjects(child);
    return count;
}

// Times one load of the scene. The model manager is new for each call, so models parsed by an
// earlier run are not reused; whether textures are already cached depends on the handles the
// caller holds.
double LoadMilliseconds(bool preload)
{
    Kavo::ModelManager models;
    Kavo::GetDataServices().modelManager = &models;
    const Clock::time_point start = Clock::now();
    Kavo::ObjectPtr scene = Kavo::CreateObject("Scene", preload);
    // The clock is read before the checks and the teardown, so neither is part of the result.
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // A wrong object count or a missing last texture means the time describes something other than
    // the intended scene; this is reported, but the time is still returned.
    if (!scene || CountObjects(scene) != ObjectCount || !Kavo::TextureHandle::IsLoaded("Scene/Textures/t63"))
        std::printf("the scene did not load as expected\n");
    // The scene is destroyed while its model manager still exists, and its texture handles go with
    // it, so the next load has to fetch the textures again.
    scene.reset();
    Kavo::GetDataServices().modelManager = nullptr;
    return elapsed;
}

// The decoding alone: on the calling thread, and shared with the pool.
double DecodeMilliseconds(Kavo::WorkerPool* pool, unsigned processors)
{
    // The names are gathered before the clock starts, leaving the folder search out of the figure.
    const std::vector<std::string> names = Kavo::GetTexturesPathsInFolder("Scene", nullptr);
    const Clock::time_point start = Clock::now();
    // The decoded records stay in a local until the elapsed time has been computed, so freeing
    // them is not measured.
    const std::vector<Kavo::TextureDecoder::TextureInfo> records =
        Kavo::DecodeTextures(names, pool, processors);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The first number of /proc/loadavg is the average over the last minute. It is printed as a hint
// of how busy the machine was, and is 0 if the file cannot be read.
double ReadLoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

} // namespace

int main()
{
    // A unique name keeps simultaneous runs from sharing a folder; it is removed at the end of
    // main.
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("kavo-bench-%%%%-%%%%");
    FreeImage_Initialise(FALSE);
    WriteScene(folder);

    Kavo::Storage storage;
    storage.Mount(folder, true);
    Kavo::TextureDecoderList decoders;
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown, so the pool gets at least one
    // thread.
    Kavo::WorkerPool pool(std::max(1u, processors));
    Kavo::GetDataServices().storage = &storage;
    Kavo::GetDataServices().workers = &pool;
    Kavo::GetTextureServices().decoders = &decoders;
    Kavo::GetTextureServices().createTexture = [](const Kavo::IntegerVector& size, int format, unsigned bits)
    { return new MemoryTexture(size, format, bits); };
    Kavo::ObjectFactory factory;
    Kavo::SetObjectFactory(&factory);
    Kavo::RegisterObjectTypes(factory);
    // The item models name this type in their XML, so it has to be registered before the first
    // load.
    Kavo::RegisterComponentFromData<TextureHolder>(factory, "Bench::TextureHolder");

    const double loadBefore = ReadLoadAverage();
    // Starting far above any real time lets the first run replace each value; afterwards the
    // minimum stays, which is the run least disturbed by other work.
    double serial = 1e30, parallel = 1e30, decodeSerial = 1e30, decodeParallel = 1e30, cached = 1e30;
    for (int run = 0; run < Runs; ++run)
    {
        {
            // Holding these handles keeps the textures cached during the load, so that it measures
            // the objects alone. They are released at the end of the block, before the serial load
            // that must start with an empty cache.
            const std::vector<Kavo::TextureHandle> held = Kavo::PreloadModelTextures("Scene");
            cached = std::min(cached, LoadMilliseconds(false));
        }
        serial = std::min(serial, LoadMilliseconds(false));
        parallel = std::min(parallel, LoadMilliseconds(true));
        decodeSerial = std::min(decodeSerial, DecodeMilliseconds(nullptr, 1));
        decodeParallel = std::min(decodeParallel, DecodeMilliseconds(&pool, processors));
    }
    std::printf(
        "%d objects from %d item models, %d PNG textures of %d x %d; %u processors; best of %d runs\n",
        ObjectCount, ItemModelCount, TextureCount, Side, Side, processors, Runs);
    // Milliseconds times 1000 over the object count: 100 ms for 2000 objects is 50 us each.
    std::printf("without preload: %8.1f ms, %6.1f us per object\n", serial, serial * 1000 / ObjectCount);
    std::printf("with preload:    %8.1f ms, %6.1f us per object\n", parallel, parallel * 1000 / ObjectCount);
    std::printf("the objects alone, textures cached: %.1f ms\n", cached);
    std::printf("decoding the textures: %.1f ms on one thread, %.1f ms on all processors\n", decodeSerial,
                decodeParallel);
    // Above 1 the preload is faster; 300 ms against 100 ms would print 3.00x.
    std::printf("speed-up: %.2fx; load average %.1f before, %.1f after\n", serial / parallel, loadBefore,
                ReadLoadAverage());

    // The global services point at locals of main, so they are cleared before those locals are
    // destroyed. The pool is shut down first, while the services it was used with are still in
    // place.
    Kavo::SetObjectFactory(nullptr);
    pool.Shutdown();
    Kavo::GetTextureServices() = Kavo::TextureServices();
    Kavo::GetDataServices() = Kavo::DataServices();
    FreeImage_DeInitialise();
    boost::filesystem::remove_all(folder);
    return 0;
}
