// Draws 10,000 textured quads per frame through one dynamic vertex buffer, batched the way the render system
// does it (a run per buffer fill, each quad appended as its own batch), and prints frames per second and the
// CPU time per frame. Usage: bench_render_device [frames]

#include "bench/BenchScene.h"

#include "Kavo/application/Matrix.h"
#include "Kavo/application/Window.h"
#include "Kavo/render/GeometryBatch.h"
#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/VertexBuffer.h"
#include "Kavo/render/Vertices.h"
#include "Kavo/resources/Storage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

using BenchScene::Height;
using BenchScene::Width;
// The count is shared with the render system bench, so both draw the same number of quads per
// frame.
const int QuadsPerFrame = BenchScene::SpritesPerFrame;

std::unique_ptr<Kavo::RenderTexture> MakeTexture(Kavo::RenderDevice& device)
{
    std::unique_ptr<Kavo::RenderTexture> texture(device.CreateTexture(
        Kavo::IntegerVector(BenchScene::TextureSide, BenchScene::TextureSide), Kavo::RenderTexture::RGBA32, 32, false));
    BenchScene::FillTexture(*texture);
    return texture;
}

// Refills the one batch that all quads share. The indices make two triangles, 0-1-2 and 0-2-3,
// that meet along the diagonal from corner 0 to corner 2.
void FillQuad(Kavo::GeometryBatch& batch, int index, int frame)
{
    Kavo::VertexPosColorTex quad[4];
    BenchScene::MakeSpriteQuad(index, frame, quad);
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    batch.Clear();
    batch.AppendVertices(quad, sizeof(quad));
    batch.AppendIndices(indices, 6);
}

void DrawFrame(Kavo::RenderDevice& device, Kavo::VertexBuffer& buffer, Kavo::GeometryBatch& batch, int frame)
{
    device.CheckDevice();
    device.Clear(Kavo::ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device.BeginScene();
    for (int i = 0; i < QuadsPerFrame; ++i)
    {
        FillQuad(batch, i, frame);
        // A refused quad isn't in the buffer. The run so far is closed and drawn, a new one
        // begins, and the same quad is appended again; without that second call it would be
        // missing from the frame.
        if (buffer.TryAppend(batch))
            continue;
        buffer.End();
        device.DrawVertexBuffer(&buffer);
        // A quad takes 6 indices of 2 bytes, so 8192 index bytes hold at most 8192 / 12 = 682
        // quads, and 10,000 quads need at least 15 runs.
        buffer.Begin(batch);
        buffer.TryAppend(batch);
    }
    // The loop draws only when a quad is refused, so the last run is still waiting here.
    buffer.End();
    device.DrawVertexBuffer(&buffer);
    device.EndScene();
    device.Present();
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    Kavo::Storage storage;
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
    auto device = std::make_unique<Kavo::RenderDeviceDX9>(storage);
    std::unique_ptr<Kavo::Window> window(device->CreateWindow(Kavo::IntRect(0, 0, Width, Height)));
    if (!device->Init(Kavo::VideoMode(Width, Height), false, false))
        return 1;
    device->SetViewport(Kavo::IntRect(0, 0, Width, Height));
    device->SetViewProjection(Kavo::Matrix::CreateOrthographic(Kavo::Vector(Width, Height)));
    auto texture = MakeTexture(*device);
    device->SetTexture(0, texture.get());
    // The render system's batch buffer: 65536 vertex bytes and 8192 index bytes.
    std::unique_ptr<Kavo::VertexBuffer> buffer(device->CreateVertexBuffer(65536, 8192));
    // FillQuad never sets a descriptor, so the one given here has to serve for all quads.
    Kavo::GeometryBatch batch;
    batch.SetDescriptor(
        Kavo::PrimitiveDescriptor(Kavo::PrimitiveType::TriangleList, Kavo::VertexFormat::PosColorTex, true));

    // Ten untimed frames keep first-use costs out of the results.
    for (int frame = 0; frame < 10; ++frame)
        DrawFrame(*device, *buffer, batch, frame);
    // std::clock counts processor time and the steady clock elapsed time; time spent waiting shows
    // up only in the second.
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
        DrawFrame(*device, *buffer, batch, frame);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    std::printf("%d frames of %d textured quads (%dx%d)\n", frames, QuadsPerFrame, Width, Height);
    std::printf("frames per second: %.1f\n", frames / wallSeconds);
    std::printf("CPU time per frame: %.2f ms\n", cpuSeconds * 1000.0 / frames);
    // The buffer and the texture were created by the device, so they are released before it.
    buffer.reset();
    texture.reset();
    device.reset();
    return 0;
}
