/*
 * Runs the engine's Direct3D 9 device on a small window and copies its render target into memory
 * for pixel checks. SetUp only starts the log and mounts the framework data, so a test can still
 * add shader files before it calls CreateDevice or CreateReadyDevice. Drawing then goes between
 * BeginFrame and EndFrame, followed by ReadBackBuffer. The draw helpers share one `batch` and
 * refill it on each call.
 */
#include "RenderDeviceFixture.h"

#include "Kavo/application/Matrix.h"
#include "Kavo/application/WindowWin.h"
#include "Kavo/render/Vertices.h"

#include "platform/d3d9/D3D9Testing.h"

#include <cstring>

namespace KavoTest
{
namespace
{

// SDL unloads the GL driver with the last GL window, and the leak checker cannot name what an unloaded
// driver left behind: one hidden window and the video subsystem stay for the whole test process.
IDirect3D9* keptDirect3D = nullptr;
Kavo::WindowWin* keptWindow = nullptr;

// Registered during static initialisation; gtest owns the object and calls SetUp before the first
// test. There is no TearDown, so both pointers stay valid until the process ends.
class KeepVideoRunning : public ::testing::Environment
{
public:
    void SetUp() override
    {
        keptDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
        keptWindow = new Kavo::WindowWin(Kavo::IntRect(0, 0, 8, 8), L"Kavo_test_keeper");
    }
};

::testing::Environment* const keepVideoRunning = ::testing::AddGlobalTestEnvironment(new KeepVideoRunning);

} // namespace

void RenderDeviceFixture::SetUp()
{
    log = std::make_unique<LogCapture>();
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
}

void RenderDeviceFixture::TearDown()
{
    // The device goes before the window it draws to. The log goes last so that messages from the
    // teardown are still captured, and the switches are reset so that one test's settings do not
    // reach the next.
    device.reset();
    window.reset();
    KavoD3D9::Testing::ResetSwitches();
    log.reset();
}

bool RenderDeviceFixture::CreateDevice()
{
    // Mounted after the framework data, so a shader file here takes the place of the framework's
    // file of the same name.
    storage.Mount(extraShaders.Path(), true);
    device = std::make_unique<Kavo::RenderDeviceDX9>(storage);
    window.reset(device->CreateWindow(Kavo::IntRect(0, 0, Width, Height)));
    return device->Init(Kavo::VideoMode(Width, Height), false, false);
}

void RenderDeviceFixture::CreateReadyDevice()
{
    // ASSERT_TRUE returns from this helper only; the calling test runs on unless it checks for a
    // fatal failure itself.
    ASSERT_TRUE(CreateDevice());
    // Viewport and projection have the same 64 x 48 size, which makes one drawing unit one pixel.
    device->SetViewport(Kavo::IntRect(0, 0, Width, Height));
    device->SetViewProjection(Kavo::Matrix::CreateOrthographic(Kavo::Vector(Width, Height)));
}

void RenderDeviceFixture::BeginFrame(std::uint32_t clearColor)
{
    ASSERT_TRUE(device->CheckDevice());
    // Only the colour target is flagged, so the depth and stencil values have no effect.
    device->Clear(Kavo::ClearFlags::Target, clearColor, 1.0f, 0);
    device->BeginScene();
}

void RenderDeviceFixture::EndFrame()
{
    device->EndScene();
}

void RenderDeviceFixture::FillQuad(Kavo::GeometryBatch& batch, float left, float top, float right, float bottom,
                                   std::uint32_t color)
{
    const Kavo::HardwareColor hardwareColor(color);
    const Kavo::VertexPosColor quad[4] = {{{left, top}, hardwareColor},
                                          {{right, top}, hardwareColor},
                                          {{right, bottom}, hardwareColor},
                                          {{left, bottom}, hardwareColor}};
    // Corners run clockwise from the top left; the two triangles share the diagonal from corner 0
    // to corner 2.
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    batch.SetDescriptor(Kavo::PrimitiveDescriptor(Kavo::PrimitiveType::TriangleList, Kavo::VertexFormat::PosColor,
                                                  true));
    // The batch is reused, so without this the new quad would be added behind the previous one.
    batch.Clear();
    batch.AppendVertices(quad, sizeof(quad));
    batch.AppendIndices(indices, 6);
}

void RenderDeviceFixture::DrawQuad(float left, float top, float right, float bottom, std::uint32_t color)
{
    FillQuad(batch, left, top, right, bottom, color);
    device->DrawGeometry(batch);
}

void RenderDeviceFixture::DrawTexturedQuad(float left, float top, float right, float bottom)
{
    const Kavo::HardwareColor white;
    const Kavo::VertexPosColorTex quad[4] = {{{left, top}, white, {0, 0}},
                                             {{right, top}, white, {1, 0}},
                                             {{right, bottom}, white, {1, 1}},
                                             {{left, bottom}, white, {0, 1}}};
    // A fan over the four corners yields triangles 0-1-2 and 0-2-3, so no indices are appended.
    batch.SetDescriptor(Kavo::PrimitiveDescriptor(Kavo::PrimitiveType::TriangleFan, Kavo::VertexFormat::PosColorTex,
                                                  false));
    batch.Clear();
    batch.AppendVertices(quad, sizeof(quad));
    device->DrawGeometry(batch);
}

// The qualification is needed: inside the class the member's name hides the free function.
Pixels RenderDeviceFixture::ReadBackBuffer() { return KavoTest::ReadBackBuffer(*device); }

Pixels ReadBackBuffer(Kavo::RenderDeviceDX9& device)
{
    Pixels pixels;
    IDirect3DDevice9* direct3DDevice = device.GetDirect3DDevice();
    IDirect3DSurface9* target = nullptr;
    // GetRenderTarget adds a reference, which the Release at the end gives back.
    direct3DDevice->GetRenderTarget(0, &target);
    if (!target)
        return pixels;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData requires a system-memory surface of the target's size and format.
    direct3DDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                nullptr);
    direct3DDevice->GetRenderTargetData(target, copy);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    pixels.width = desc.Width;
    pixels.height = desc.Height;
    pixels.values.resize(std::size_t(desc.Width) * desc.Height);
    // Copied row by row because Pitch may exceed the row's own bytes, 64 * 4 = 256 for this
    // window; four bytes per pixel presumes a 32-bit format.
    for (unsigned y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels.values[y * desc.Width], static_cast<const char*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    copy->UnlockRect();
    copy->Release();
    target->Release();
    return pixels;
}

} // namespace KavoTest
