/*
 * Uses a live D3D9 device to check that a texture can be drawn into and then sampled, and that
 * depth-stencil surfaces can be exchanged. The first test paints the two halves of a texture in
 * different colours, so an upside-down result in drawing, reading back or sampling shows as
 * swapped colours. The second binds its own depth-stencil surface, then none, then the automatic
 * one again. Both put the device's original surface back before they release it.
 */
#include "DeviceFixture.h"

namespace KavoD3D9Test
{
namespace
{

using RenderTargetTest = DeviceFixture;

TEST_F(RenderTargetTest, DrawsIntoATextureReadsItBackAndSamplesItUpright)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);

    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u) << "a new render target brings a viewport of its size";
    EXPECT_EQ(viewport.Height, 16u);
    UseShader("poscolor");
    SetPixelProjection(32, 16);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    DrawQuad(0, 0, 32, 8, 0xFF00FF00); // the top half
    const Image target = ReadRenderTarget();
    ASSERT_EQ(target.width, 32u);
    // The quad covers rows 0 to 7, so row 2 holds its green, while row 12 still holds the red of
    // the Clear.
    EXPECT_EQ(target.At(5, 2), 0xFF00FF00u);
    EXPECT_EQ(target.At(5, 12), 0xFFFF0000u);

    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    SetPixelProjection(Width, Height);
    UseShader("poscolortex");
    device->SetTexture(0, texture);
    DrawTexturedQuad(0, 0, Width, Height);
    const Image screen = ReadRenderTarget();
    ASSERT_EQ(screen.width, Width);
    EXPECT_EQ(screen.Rgb(10, 5), 0x00FF00u);
    EXPECT_EQ(screen.Rgb(10, 40), 0xFF0000u);

    // Unbinding the texture and releasing its surface first leaves the test with the last
    // reference, so Release has to return 0; any other count means that the device still holds on
    // to the texture.
    device->SetTexture(0, nullptr);
    backBuffer->Release();
    surface->Release();
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(RenderTargetTest, DepthStencilSurfacesCanBeSwappedAndClearNeedsOne)
{
    IDirect3DSurface9* ownDepth = nullptr;
    IDirect3DSurface9* autoDepth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(Width, Height, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &ownDepth,
                                                nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&autoDepth), D3D_OK);
    EXPECT_EQ(device->SetDepthStencilSurface(ownDepth), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    // With no surface bound there is no stencil to clear, so the call has to be refused, not
    // ignored.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface9* none = nullptr;
    EXPECT_EQ(device->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
    EXPECT_EQ(device->SetDepthStencilSurface(autoDepth), D3D_OK);
    autoDepth->Release();
    ownDepth->Release();
}

} // namespace
} // namespace KavoD3D9Test
