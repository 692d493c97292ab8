// Draws 10,000 sprites of one texture per frame through the render system's batcher (DrawTexturedQuad) and
// prints the device draw calls per frame, frames per second and the CPU time per frame and per sprite.
// Compare with bench_render_device, which fills the same buffer directly. Usage: bench_render_system [frames]

#include "bench/BenchScene.h"

#include "Kavo/application/Matrix.h"
#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderTexture.h"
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
using BenchScene::SpritesPerFrame;
using BenchScene::Width;

// Counts each draw of a vertex buffer and passes it on unchanged, so the picture is the same as
// with the plain device and the extra cost is one increment per draw call.
class CountingDevice : public Kavo::RenderDeviceDX9
{
public:
    using RenderDeviceDX9::RenderDeviceDX9;

    void DrawVertexBuffer(Kavo::VertexBuffer* buffer) override
    {
        ++drawCalls;
        RenderDeviceDX9::DrawVertexBuffer(buffer);
    }

    unsigned drawCalls = 0;
};

std::unique_ptr<Kavo::RenderTexture> MakeTexture(Kavo::RenderSystem& renderSystem)
{
    std::unique_ptr<Kavo::RenderTexture> texture(renderSystem.CreateTexture(
        Kavo::IntegerVector(BenchScene::TextureSide, BenchScene::TextureSide), Kavo::RenderTexture::RGBA32, 32));
    BenchScene::FillTexture(*texture);
    return texture;
}

// Takes its corners from the same MakeSpriteQuad as the device bench, so a difference between the
// two results comes from the drawing path and not from the geometry.
void DrawSprite(Kavo::RenderSystem& renderSystem, int index, int frame)
{
    Kavo::VertexPosColorTex quad[4];
    BenchScene::MakeSpriteQuad(index, frame, quad);
    renderSystem.DrawTexturedQuad(quad);
}

void DrawFrame(Kavo::RenderSystem& renderSystem, Kavo::RenderTexture& texture, int frame)
{
    renderSystem.SetViewMatrix(Kavo::Matrix::CreateScale(renderSystem.GetViewportScale()));
    renderSystem.SetProjectionMatrix(
        Kavo::Matrix::CreateOrthographic(Kavo::Vector(renderSystem.GetViewport().size)));
    // Leaves before BeginFrame when the device can't be used, so no frame is begun without its
    // EndFrame.
    if (!renderSystem.CheckDevice())
        return;
    renderSystem.BeginFrame();
    for (int i = 0; i < SpritesPerFrame; ++i)
    {
        // As sprites do: each sets its texture and blend state before its quad.
        renderSystem.SetTexture(&texture);
        // Texture and blend state are the same for each sprite, so the loop also measures what
        // repeated, unchanged state costs. The draw call count shows whether the batcher still
        // joins the sprites.
        renderSystem.SetBlendFunc(Kavo::BlendFactor::InvSrcAlpha);
        DrawSprite(renderSystem, i, frame);
    }
    renderSystem.EndFrame();
    renderSystem.Present();
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    Kavo::Storage storage;
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
    auto owned = std::make_unique<CountingDevice>(storage);
    // Taken before the move below, which leaves owned null. The render system owns the device from
    // then on, so this reference is good only while renderSystem lives.
    CountingDevice& device = *owned;
    Kavo::RenderSystem renderSystem(Kavo::IntegerVector(Width, Height), std::move(owned));
    if (!renderSystem.Create(Kavo::VideoMode(Width, Height), false, Kavo::ViewportLayout::Stretch))
        return 1;
    auto texture = MakeTexture(renderSystem);

    for (int frame = 0; frame < 10; ++frame)
        DrawFrame(renderSystem, *texture, frame);
    // Drops the draws of the ten warm-up frames, so the count divided by frames covers timed
    // frames only.
    device.drawCalls = 0;
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
        DrawFrame(renderSystem, *texture, frame);
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    // Each quad uses 6 indices of 2 bytes, 12 bytes in all; with 8192 index bytes one fill takes
    // 682 quads.
    const unsigned quadsPerFill = Kavo::RenderSystem::BatchIndexBytes / (6 * 2);
    std::printf("%d frames of %d sprites (%dx%d) through the render system\n", frames, SpritesPerFrame, Width,
                Height);
    // Adding quadsPerFill - 1 rounds the division up, so a partly filled last buffer counts:
    // (10,000 + 681) / 682 gives 15. The measured draw calls can be held against this figure.
    std::printf("device draw calls per frame: %.1f (buffer fills: %u)\n", double(device.drawCalls) / frames,
                (SpritesPerFrame + quadsPerFill - 1) / quadsPerFill);
    std::printf("frames per second: %.1f\n", frames / wallSeconds);
    std::printf("CPU time per frame: %.2f ms\n", cpuSeconds * 1000.0 / frames);
    std::printf("CPU time per sprite: %.3f us\n", cpuSeconds * 1e6 / (double(frames) * SpritesPerFrame));
    // Unbinds the texture before it is destroyed, so the render system isn't left with a pointer
    // to a dead object.
    renderSystem.SetTexture(nullptr);
    texture.reset();
    return 0;
}
