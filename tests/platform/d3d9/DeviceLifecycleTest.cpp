/*
 * Checks how the device behaves around its life: creation, loss, Reset and the limits and modes it
 * reports. LoseDevice puts the fixture's device into the lost state, TestCooperativeLevel then
 * tells when it may be reset, and Reset brings it back once default pool resources are released.
 * Tests that reset the device must set states and projection again before drawing, since Reset
 * drops what SetUp chose. The remaining tests cover winding, refused sizes, shader versions,
 * refused devices and display modes.
 */
#include "DeviceFixture.h"

#include <algorithm>

namespace KavoD3D9Test
{
namespace
{

using DeviceLifecycleTest = DeviceFixture;
using KavoD3D9::Testing::LoseDevice;

TEST_F(DeviceLifecycleTest, LostDeviceReportsLostThenNotResetAndDrawsNothing)
{
    UseShader("poscolor");
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The 2 is how many times TestCooperativeLevel reports the device as lost before it turns to
    // not reset. The early Reset below fails and uses up neither of them: the two lost answers
    // still follow it.
    LoseDevice(device, 2);
    D3DPRESENT_PARAMETERS parameters = Parameters(Width, Height);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Being ready for a reset is not enough for Present, which goes on reporting the loss until
    // Reset succeeds.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Clear and drawing report success on a lost device and have no effect, so callers need no
    // special path for them. DrawQuad itself asserts that its draw call returns D3D_OK.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    DrawQuad(0, 0, Width, Height, 0xFF00FF00);
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(ReadRenderTarget().Rgb(10, 10), 0u) << "nothing was drawn while the device was lost";
}

// Holds three things that block a Reset and lets them go one at a time. The first attempt meets
// all three, the second the texture and the back buffer, the third the back buffer alone, and the
// fourth succeeds. A refused Reset must leave the device waiting for another try.
TEST_F(DeviceLifecycleTest, ResetNeedsDefaultPoolResourcesAndBackBufferReferencesReleased)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(256, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer,
                                         nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    // This adds a reference to the device's own back buffer, which counts against Reset like a
    // resource of the test's.
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
    // With 0 the very first TestCooperativeLevel already answers not reset.
    LoseDevice(device, 0);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS parameters = Parameters(Width, Height);
    IUnknown* holders[] = {buffer, target, backBuffer};
    for (IUnknown* holder : holders)
    {
        EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
        EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
        holder->Release();
    }
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

// SetUp turned blending on and culling off, so finding blending off and counter-clockwise culling
// afterwards shows that Reset went back to Direct3D's defaults.
TEST_F(DeviceLifecycleTest, ResetRestoresDefaultStatesKeepsManagedTexturesAndResizesTheBackBuffer)
{
    const std::uint32_t red = 0xFFFF0000;
    IDirect3DTexture9* texture = CreateTexture(1, 1, D3DFMT_A8R8G8B8, &red, 4);
    LoseDevice(device, 0);
    device->TestCooperativeLevel();
    D3DPRESENT_PARAMETERS parameters = Parameters(32, 24);
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);

    // Both start with values the test does not expect, so a GetRenderState that wrote nothing
    // would be noticed.
    DWORD blending = TRUE, cull = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(blending, DWORD(FALSE));
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    UseShader("poscolortex");
    // The projection must match the new size. With the one for 64 by 48, this quad would end
    // halfway across the 32 by 24 target and miss pixel (31, 23), the last one, checked below.
    SetPixelProjection(32, 24);
    device->SetTexture(0, texture);
    DrawTexturedQuad(0, 0, 32, 24);
    const Image image = ReadRenderTarget();
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.Rgb(31, 23), 0xFF0000u) << "the managed texture survived the reset";
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Unbound first, so that the device keeps no hold on the texture when the test releases it.
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(DeviceLifecycleTest, CullModesFollowDirect3DWinding)
{
    // Clockwise on screen is Direct3D's front face; CCW culling (the default) removes counter-clockwise triangles.
    const VertexPosColor clockwise[3] = {{0, 0, 0xFF00FF00}, {64, 0, 0xFF00FF00}, {0, 48, 0xFF00FF00}};
    // The same three corners with the last two swapped, so only the winding differs between the
    // triangles.
    const VertexPosColor counterClockwise[3] = {{0, 0, 0xFF00FF00}, {0, 48, 0xFF00FF00}, {64, 0, 0xFF00FF00}};
    const struct
    {
        D3DCULL mode;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}};
    UseShader("poscolor");
    UseDeclaration(false);
    for (const auto& c : cases)
    {
        device->SetRenderState(D3DRS_CULLMODE, c.mode);
        // The loop holds pointers to the two arrays, so the comparison with clockwise below is one
        // of addresses and tells which triangle is being drawn.
        for (const VertexPosColor* triangle : {clockwise, counterClockwise})
        {
            // Without a fresh clear, a triangle drawn in an earlier round would hide that this one
            // was culled.
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(VertexPosColor));
            const bool expected = triangle == clockwise ? c.clockwiseDrawn : c.counterClockwiseDrawn;
            // Pixel (5, 5) lies inside both triangles, well away from the slanted edge.
            EXPECT_EQ(ReadRenderTarget().Rgb(5, 5) == 0x00FF00, expected) << "cull mode " << c.mode;
        }
    }
}

// A surface beyond what GL takes is refused before any memory of its size is asked for.
TEST_F(DeviceLifecycleTest, SurfacesAndTexturesBeyondTheGlLimitAreRefused)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    // Taken from the caps, so the test follows the limit of whatever driver it runs on.
    const UINT beyond = caps.MaxTextureWidth + 1;
    const struct
    {
        // Besides one past the limit in either direction, these catch arithmetic that wraps. At
        // four bytes a pixel, 2^30 by 2^30 is 2^62 bytes, which is 0 in 32 bits, and 0xFFFFFFFF is
        // -1 as a signed int, which would pass a plain upper bound. Zero is refused too.
        UINT width, height;
    } sizes[] = {{beyond, 1}, {1, beyond}, {1u << 30, 1u << 30}, {0xFFFFFFFFu, 2}, {0, 16}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(size.width, size.height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      &surface, nullptr),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(device->CreateDepthStencilSurface(size.width, size.height, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                    TRUE, &surface, nullptr),
                  D3DERR_INVALIDCALL);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(size.width, size.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                        nullptr),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(surface, nullptr);
        EXPECT_EQ(texture, nullptr);
    }
    // The limit itself must still be accepted, which fixes the boundary exactly between
    // MaxTextureWidth and the value after it.
    IDirect3DSurface9* largest = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(caps.MaxTextureWidth, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  &largest, nullptr),
              D3D_OK);
    largest->Release();
}

TEST_F(DeviceLifecycleTest, CapsReportShaderModel2UnlessToldToReportModel1)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 2u);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 2u);
    // The switch acts on a device that already exists: the next GetDeviceCaps shows it. It stays
    // on until TearDown resets the switches.
    KavoD3D9::Testing::ReportShaderModel1(true);
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 1u);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 1u);
}

TEST_F(DeviceLifecycleTest, DeviceCreationFailsWhenToldToAndForWindowsWithoutGl)
{
    // Made without SDL_WINDOW_OPENGL, so no GL context can be put on it.
    SDL_Window* plain = SDL_CreateWindow("no gl", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr);
    const struct
    {
        HRESULT switchedFailure;
        SDL_Window* window;
        HRESULT expected;
    } cases[] = {
        {D3DERR_NOTAVAILABLE, window, D3DERR_NOTAVAILABLE},
        {D3DERR_OUTOFVIDEOMEMORY, window, D3DERR_OUTOFVIDEOMEMORY},
        {D3D_OK, plain, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases)
    {
        // D3D_OK means no forced failure, so in the last case the refusal comes from the window
        // alone. It also leaves the switch off after the loop.
        KavoD3D9::Testing::FailDeviceCreation(c.switchedFailure);
        // Both kinds of vertex processing must fail alike, so retrying with the software flag
        // gains nothing.
        for (DWORD flags : {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                            D3DCREATE_SOFTWARE_VERTEXPROCESSING})
        {
            D3DPRESENT_PARAMETERS parameters = Parameters(16, 16);
            parameters.hDeviceWindow = HwndFromSdlWindow(c.window);
            // A non-null start value that is never dereferenced; it shows that a failed
            // CreateDevice sets the output to null rather than leaving it alone.
            IDirect3DDevice9* other = reinterpret_cast<IDirect3DDevice9*>(this);
            EXPECT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, parameters.hDeviceWindow, flags,
                                             &parameters, &other),
                      c.expected);
            EXPECT_EQ(other, nullptr);
        }
    }
    SDL_DestroyWindow(plain);
}

TEST_F(DeviceLifecycleTest, DisplayModesAreSdlsModesInX8R8G8B8)
{
    const int sdlCount = SDL_GetNumDisplayModes(0);
    const UINT count = direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    // SDL returns a negative number on error, which has to come out as no modes rather than a huge
    // unsigned count.
    EXPECT_EQ(count, static_cast<UINT>(std::max(sdlCount, 0)));
    for (UINT i = 0; i < count; ++i)
    {
        SDL_DisplayMode sdlMode{};
        SDL_GetDisplayMode(0, static_cast<int>(i), &sdlMode);
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_EQ(mode.Width, static_cast<UINT>(sdlMode.w));
        EXPECT_EQ(mode.Height, static_cast<UINT>(sdlMode.h));
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    }
    D3DDISPLAYMODE mode{};
    // Valid indices run from 0 to count - 1, so count is the first one refused. This holds even
    // when there are no modes and the loop did not run.
    EXPECT_EQ(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);
    // A format with alpha is not a display format here, so it has no modes.
    EXPECT_EQ(direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_A8R8G8B8), 0u);
    EXPECT_EQ(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
}

} // namespace
} // namespace KavoD3D9Test
