#pragma once

// A Direct3D 9 engine device on a hidden 64 x 48 window, with the framework's shaders and an optional
// folder of extra shader files mounted over them, plus helpers that draw and read back pixels.

#include "Kavo/application/Window.h"
#include "Kavo/render/GeometryBatch.h"
#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/resources/Storage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RgbNear.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace KavoTest
{

// The back buffer, rows top-down, each pixel 0xAARRGGBB.
struct Pixels
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint32_t> values;

    std::uint32_t Rgb(unsigned x, unsigned y) const { return values[y * width + x] & 0xFFFFFF; }
};

// The device's back buffer; empty when the device has no render target.
Pixels ReadBackBuffer(Kavo::RenderDeviceDX9& device);

class RenderDeviceFixture : public ::testing::Test
{
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    void SetUp() override;
    void TearDown() override;

    // Mounts the extra folder over the framework data, then makes the device.
    bool CreateDevice();
    void CreateReadyDevice();
    void BeginFrame(std::uint32_t clearColor = 0xFF000000);
    void EndFrame();
    // Whole pixels from (left, top) to (right, bottom), in the PosColor format.
    void DrawQuad(float left, float top, float right, float bottom, std::uint32_t color);
    // Texture coordinates 0..1 over the quad, white vertices, in the PosColorTex format.
    void DrawTexturedQuad(float left, float top, float right, float bottom);
    // An indexed quad for a batch or a vertex buffer.
    static void FillQuad(Kavo::GeometryBatch& batch, float left, float top, float right, float bottom,
                         std::uint32_t color);
    Pixels ReadBackBuffer();

    TempFolder extraShaders = TempFolder::Unique();
    Kavo::Storage storage;
    std::unique_ptr<Kavo::RenderDeviceDX9> device;
    std::unique_ptr<Kavo::Window> window;
    std::unique_ptr<LogCapture> log;
    Kavo::GeometryBatch batch;
};

} // namespace KavoTest
