// The bunnymark through the engine, written to the protocol of the comparison programs in bench/anchors: a
// 1024x768 window, vsync off, `warmup` frames discarded and `frames` measured, a glFinish after every Present so
// a frame counts once the software rasteriser has finished it, one JSON line per run.
//
// Usage: bench_bunnymark n=10000 [mode=sprite|object] [warmup=60] [frames=300] [finish=1] [out=/abs/result.json]
//                        [sprite=bunny.rgba] [shot=/abs/frame.ppm] [fullscreen=1]
//   sprite: the bunny's 26x37 pixels as R, G, B, A bytes (the comparison kit's gl/bunny.rgba).
//   shot:   after the run, one more frame is drawn and the back buffer written as a binary PPM.
//   fullscreen=1 (default): the screen of the offscreen video driver is 1024x768, where a window of that client
//           size with its frame does not fit (the engine would shrink it); full screen gives the 1024x768 surface.
// Timing: a timestamp at the start of every loop iteration (after the message pump); frame k is the interval
// between iterations k and k+1 (step, draw, present, finish). Page faults and draw calls are counted over the
// measured frames.
// The scene build (the drawer's construction) and its teardown are timed on stderr, outside the JSON line.

#include "bench/BunnyDrawers.h"
#include "bench/BunnyWorld.h"

#include "Kavo/application/Matrix.h"
#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/Storage.h"

#include "platform/win32/Windows.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{

// The window, the mode check in main and the world's bounds all use these sizes. The bunny's size
// also fixes how much LoadBunny reads: 26 x 37 x 4 = 3848 bytes.
const int Width = 1024;
const int Height = 768;
const int BunnyWidth = 26;
const int BunnyHeight = 37;

// Counts the draws submitted through either override and then forwards them unchanged, so the
// engine renders as it would with the plain device.
class CountingDevice : public Kavo::RenderDeviceDX9
{
public:
    using RenderDeviceDX9::RenderDeviceDX9;

    void DrawVertexBuffer(Kavo::VertexBuffer* buffer) override
    {
        ++drawCalls;
        RenderDeviceDX9::DrawVertexBuffer(buffer);
    }
    void DrawGeometry(const Kavo::GeometryBatch& batch) override
    {
        ++drawCalls;
        RenderDeviceDX9::DrawGeometry(batch);
    }

    // A running total since the device was made and never reset; main takes the difference between
    // two readings to leave out the warmup.
    unsigned long drawCalls = 0;
};

using Options = std::map<std::string, std::string>;

// Starts from the defaults and lets arguments replace them, the last one winning when a key is
// repeated. "out" and "shot" have no default on purpose of the callers: main tests their presence
// with count(), so adding one here would switch those outputs on for every run.
Options ReadOptions(int argc, char** argv)
{
    Options options = {{"n", "10000"}, {"mode", "sprite"}, {"warmup", "60"}, {"frames", "300"},
                       {"finish", "1"}, {"sprite", "bunny.rgba"}, {"fullscreen", "1"}};
    // The split is at the first '=', so "out=/tmp/a=b.json" gives the key "out" and the value
    // "/tmp/a=b.json". An argument without '=' is ignored.
    for (int i = 1; i < argc; ++i)
        if (const char* equals = std::strchr(argv[i], '='))
            options[std::string(argv[i], static_cast<std::size_t>(equals - argv[i]))] = equals + 1;
    return options;
}

// The clock decides the meaning: CLOCK_MONOTONIC for wall time, the process clock for the CPU time
// of all threads together, the thread clock for the calling thread alone. Only differences between
// two readings of the same clock are meaningful.
double Seconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// Cumulative for the whole process, all threads included, since it started; main subtracts two
// readings.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The thread census of the comparison programs: names without trailing digits, with their counts.
std::string ThreadNames()
{
    std::map<std::string, int> counts;
    if (DIR* folder = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(folder))
        {
            // Skips "." and "..", which readdir lists beside the thread ids.
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            // A thread may end between the listing of the folder and the reading of its name; it
            // is then left out of the census.
            if (!std::getline(file, name))
                continue;
            const std::size_t length = name.size();
            // Folds numbered workers into one entry: "worker0" and "worker1" both become "worker#"
            // and are reported as "worker# x2". The "#" keeps them apart from a thread whose name
            // is plainly "worker".
            while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
                name.pop_back();
            if (name.size() != length)
                name += "#";
            ++counts[name];
        }
        closedir(folder);
    }
    std::string text;
    for (const auto& count : counts)
        text += (text.empty() ? "" : ", ") + count.first + " x" + std::to_string(count.second);
    return text;
}

// Returns null if the file is missing or shorter than the 3848 bytes expected, or if the texture
// cannot be created. Bytes beyond that size are not read. The raw pointer goes to main, which
// wraps it in a handle.
Kavo::RenderTexture* LoadBunny(Kavo::RenderSystem& renderSystem, const std::string& path)
{
    std::vector<unsigned char> pixels(BunnyWidth * BunnyHeight * 4);
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size())))
        return nullptr;
    // R, G, B, A bytes to the B, G, R, A bytes of an RGBA32 texture.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    const Kavo::IntegerVector size(BunnyWidth, BunnyHeight);
    Kavo::RenderTexture* texture = renderSystem.CreateTexture(size, Kavo::RenderTexture::RGBA32, 32);
    if (texture)
        texture->Upload(size, Kavo::RenderTexture::RGBA32, 32, pixels.data(), static_cast<unsigned>(pixels.size()),
                        nullptr);
    return texture;
}

// Empties the queue without waiting, so an idle queue costs no blocking. In the main loop it runs
// just before the timestamp, which places its cost at the end of the preceding frame's interval.
void PumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// Draws one complete frame into the back buffer but does not present it: the measuring loop calls
// Present itself, while the shot reads the buffer directly. When CheckDevice fails, nothing is
// drawn.
void DrawFrame(Kavo::RenderSystem& renderSystem, Bunnymark::BunnyDrawer& drawer, const Bunnymark::BunnyWorld& world)
{
    if (!renderSystem.CheckDevice())
        return;
    renderSystem.SetViewMatrix(Kavo::Matrix::CreateScale(renderSystem.GetViewportScale()));
    renderSystem.SetProjectionMatrix(Kavo::Matrix::CreateOrthographic(Kavo::Vector(renderSystem.GetViewport().size)));
    renderSystem.BeginFrame();
    renderSystem.Clear(Kavo::HardwareColor(0xFF000000u), 1.0f);
    drawer.Draw(world);
    renderSystem.EndFrame();
}

// Copies the render target into a system-memory surface, which the CPU can lock, and writes that
// out as PPM. The result tells whether the pixels could be read back.
bool WriteShot(Kavo::RenderDeviceDX9& device, const std::string& path)
{
    IDirect3DDevice9* direct3D = device.GetDirect3DDevice();
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(direct3D->GetRenderTarget(0, &target)))
        return false;
    target->GetDesc(&desc);
    // GetRenderTargetData requires a destination of the same size and format as the target, so
    // both are taken from its description.
    direct3D->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    // The chain stops at the first failure; copy is still null here if the surface could not be
    // created, and only a successful lock leads to the UnlockRect below.
    const bool read = copy && SUCCEEDED(direct3D->GetRenderTargetData(target, copy)) &&
                      SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    if (read)
    {
        std::ofstream file(path, std::ios::binary);
        file << "P6\n" << desc.Width << " " << desc.Height << "\n255\n";
        for (unsigned y = 0; y < desc.Height; ++y)
        {
            // Rows are stepped by Pitch, which may be larger than Width * 4 because of padding.
            const auto* row = static_cast<const unsigned char*>(locked.pBits) + std::size_t(y) * locked.Pitch;
            // The pixels are read as four bytes in B, G, R order while PPM wants R, G, B: for x =
            // 1 the bytes at 6, 5 and 4 are written and the one at 7 is dropped.
            for (unsigned x = 0; x < desc.Width; ++x)
                file.put(static_cast<char>(row[x * 4 + 2])).put(static_cast<char>(row[x * 4 + 1]))
                    .put(static_cast<char>(row[x * 4]));
        }
        copy->UnlockRect();
    }
    if (copy)
        copy->Release();
    // GetRenderTarget added a reference, which has to be given back whether or not the reading
    // worked.
    target->Release();
    return read;
}

// What the loop in main hands to ResultLine. The starts are indexed by the loop's frame number,
// which begins at 1, so slot 0 stays unused; the other fields are totals over the measured frames
// only.
struct Measurement
{
    std::vector<double> starts;
    double cpuSeconds = 0;
    double mainThreadSeconds = 0;
    long minorFaults = 0;
    unsigned long drawCalls = 0;
};

std::string ResultLine(const Options& options, int count, int warmup, int frames, const Measurement& measured,
                       bool finish)
{
    std::vector<double> durations(frames);
    // With warmup = 60 and frames = 300, the first duration is starts[62] - starts[61] and the
    // last is starts[361] - starts[360], so the warmup intervals never enter. The factor 1000
    // turns seconds into milliseconds.
    for (int i = 0; i < frames; ++i)
        durations[i] = (measured.starts[warmup + i + 2] - measured.starts[warmup + i + 1]) * 1000;
    std::sort(durations.begin(), durations.end());
    // Nearest rank in the sorted durations: for 300 frames, p = 0.95 gives rank 285, index 284,
    // and p = 0.50 gives index 149. The clamp keeps the index valid for very small frame counts.
    const auto percentile = [&](double p) {
        return durations[std::max(0, std::min(frames - 1, int(std::lround(p * frames)) - 1))];
    };
    // The sum of consecutive intervals collapses to last start minus first start, so two
    // timestamps are enough for the mean.
    const double mean = (measured.starts[warmup + frames + 1] - measured.starts[warmup + 1]) * 1000 / frames;
    using GetString = const unsigned char* (*)(unsigned);
    // The entry point is looked up through SDL, and the call needs the GL context of the render
    // system to be current, so the line has to be built while that system is alive.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* renderer = reinterpret_cast<const char*>(getString(0x1F01));
    const char* version = reinterpret_cast<const char*>(getString(0x1F02));
    const char* threads = std::getenv("LP_NUM_THREADS");
    char line[2048];
    std::snprintf(line, sizeof line,
                  "{\"impl\": \"E\", \"mode\": \"%s\", \"n\": %d, \"finish\": %d, \"frames\": %d, \"warmup\": %d, "
                  "\"mean_ms\": %.4f, \"fps\": %.2f, \"cpu_ms_per_frame\": %.4f, "
                  "\"main_thread_cpu_ms_per_frame\": %.4f, \"p50_ms\": %.4f, \"p95_ms\": %.4f, \"max_ms\": %.4f, "
                  "\"minflt_per_frame\": %.2f, \"draw_calls_per_frame\": %.2f, \"video_driver\": \"%s\", "
                  "\"renderer\": \"%s | %s\", \"LP_NUM_THREADS\": \"%s\", \"threads\": \"%s\"}",
                  options.at("mode").c_str(), count, finish ? 1 : 0, frames, warmup, mean, 1000 / mean,
                  measured.cpuSeconds * 1000 / frames, measured.mainThreadSeconds * 1000 / frames,
                  percentile(0.50), percentile(0.95), durations[frames - 1],
                  double(measured.minorFaults) / frames, double(measured.drawCalls) / frames,
                  SDL_GetCurrentVideoDriver(), renderer ? renderer : "", version ? version : "",
                  threads ? threads : "unset", ThreadNames().c_str());
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ReadOptions(argc, argv);
    const int count = std::atoi(options.at("n").c_str());
    // A negative or unreadable number means no warmup. At least one frame is measured, because the
    // results are divided by the frame count.
    const int warmup = std::max(0, std::atoi(options.at("warmup").c_str()));
    const int frames = std::max(1, std::atoi(options.at("frames").c_str()));
    const bool finish = options.at("finish") == "1";

    Kavo::Storage storage;
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
    auto ownedDevice = std::make_unique<CountingDevice>(storage);
    // The reference is taken before ownership moves into the render system; the draw counter and
    // the shot still need the device as its own type afterwards.
    CountingDevice& device = *ownedDevice;
    Kavo::RenderSystem renderSystem(Kavo::IntegerVector(Width, Height), std::move(ownedDevice));
    if (!renderSystem.Create(Kavo::VideoMode(Width, Height), options.at("fullscreen") == "1",
                             Kavo::ViewportLayout::Stretch))
        return 1;
    // A back buffer of another size would change the number of pixels filled and make the figures
    // incomparable, so the run stops instead.
    const Kavo::VideoMode& mode = renderSystem.GetCurrentVideoMode();
    if (mode.width != Width || mode.height != Height)
    {
        std::fprintf(stderr, "the back buffer is %dx%d, not %dx%d\n", mode.width, mode.height, Width, Height);
        return 1;
    }
    Kavo::GetTextureServices().renderSystem = &renderSystem;
    Kavo::RenderTexture* bunnyTexture = LoadBunny(renderSystem, options.at("sprite"));
    if (!bunnyTexture)
    {
        std::fprintf(stderr, "cannot read %s\n", options.at("sprite").c_str());
        return 1;
    }
    Bunnymark::BunnyWorld world(count, Width, Height, BunnyWidth, BunnyHeight);
    std::unique_ptr<Bunnymark::BunnyDrawer> drawer;
    const double buildStart = Seconds(CLOCK_MONOTONIC), buildCpuStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    {
        // This handle ends with the block, leaving the drawer's handles as the remaining ones; a
        // handle kept alive in main would stop drawer.reset() below from releasing the texture.
        const Kavo::TextureHandle bunny(bunnyTexture);
        drawer = Bunnymark::MakeDrawer(options.at("mode"), bunny, world);
    }
    std::fprintf(stderr, "scene build: %.3f s wall, %.3f s main-thread CPU\n", Seconds(CLOCK_MONOTONIC) - buildStart,
                 Seconds(CLOCK_THREAD_CPUTIME_ID) - buildCpuStart);
    if (!drawer)
    {
        std::fprintf(stderr, "unknown mode %s\n", options.at("mode").c_str());
        return 1;
    }
    using Finish = void (*)();
    const auto glFinish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));

    Measurement measured;
    // The loop writes indices 1 to warmup + frames + 1, for example up to 361 with 60 and 300,
    // hence the two extra slots.
    measured.starts.resize(std::size_t(warmup) + frames + 2);
    double cpuStart = 0, mainThreadStart = 0;
    long faultsStart = 0;
    unsigned long drawCallsStart = 0;
    // Runs one iteration more than the frames it draws: the last one only takes the timestamp that
    // closes the final interval, reads the counters and leaves before stepping.
    for (int frame = 1;; ++frame)
    {
        PumpMessages();
        measured.starts[frame] = Seconds(CLOCK_MONOTONIC);
        // The counters are read at the start of the first measured frame and again at the start of
        // the frame after the last, so they span exactly the same frames as the durations.
        if (frame == warmup + 1)
        {
            cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
            mainThreadStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
            faultsStart = MinorFaults();
            drawCallsStart = device.drawCalls;
        }
        else if (frame == warmup + frames + 1)
        {
            measured.cpuSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
            measured.mainThreadSeconds = Seconds(CLOCK_THREAD_CPUTIME_ID) - mainThreadStart;
            measured.minorFaults = MinorFaults() - faultsStart;
            measured.drawCalls = device.drawCalls - drawCallsStart;
            break;
        }
        world.Step();
        DrawFrame(renderSystem, *drawer, world);
        renderSystem.Present();
        // Waits until the submitted drawing is complete, so that its cost falls into this frame's
        // interval and not into a later one.
        if (finish)
            glFinish();
    }

    const std::string line = ResultLine(options, count, warmup, frames, measured, finish);
    // Appends, so repeated runs with the same path collect one line each.
    if (options.count("out"))
        std::ofstream(options.at("out"), std::ios::app) << line << "\n";
    else
        std::printf("%s\n", line.c_str());

    int result = 0;
    if (options.count("shot"))
    {
        // This frame comes after the result line has been built, so it affects no figure. It is
        // not presented, because WriteShot reads it from the render target; a failed shot makes
        // the exit code 1.
        world.Step();
        DrawFrame(renderSystem, *drawer, world);
        result = WriteShot(device, options.at("shot")) ? 0 : 1;
    }
    const double teardownStart = Seconds(CLOCK_MONOTONIC), teardownCpuStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    drawer.reset(); // its handles were the last of the bunny texture: the registry deletes it
    std::fprintf(stderr, "scene teardown: %.3f s wall, %.3f s main-thread CPU\n",
                 Seconds(CLOCK_MONOTONIC) - teardownStart, Seconds(CLOCK_THREAD_CPUTIME_ID) - teardownCpuStart);
    return result;
}
