/*
 * Compares drawing into the window's own buffers with drawing into an off-screen back buffer, and
 * checks the switch from the first to the second. DrawsIntoWindow tells which of them is in use,
 * and DrawScene paints the same picture on either, built from features that go wrong when rows are
 * counted from the other end. The tests bring about the switch by a Reset with a window of another
 * size, by binding another depth-stencil surface, and by a Present after the window was resized.
 * Drawing must give the same pixels before and after.
 */
#include "DeviceFixture.h"

namespace KavoD3D9Test
{
namespace
{

// The fixture's device on a window whose frame buffer has the back buffer's size and the D24S8 depth-stencil
// format, so that the device draws into the window's own buffers.
class WindowFrameBufferTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        // A window's buffer formats are settled when it is created, so the attributes have to be
        // set before the fixture's SetUp. They are reset afterwards so that windows of later tests
        // do not inherit them.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        DeviceFixture::SetUp();
        SDL_GL_ResetAttributes();
    }

    void ApplyEngineStates()
    {
        // Reset puts render states back to their defaults, so these and the projection have to be
        // set again before the scene is drawn a second time.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        SetPixelProjection(Width, Height);
    }

    void DrawTriangle(const VertexPosColor (&corners)[3])
    {
        UseDeclaration(false);
        // A failed ASSERT_EQ leaves just this function; the scene that called it goes on drawing.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, corners, sizeof(VertexPosColor)), D3D_OK);
    }

    // Every state that places pixels by rows: clear rectangles, viewport, scissor rectangle, stencil, culling,
    // and a texture drawn as a render target (its top half green) and then sampled.
    void DrawScene()
    {
        UseShader("poscolor");
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000040, 1.0f, 0);
        // Right and bottom edges are exclusive: this fills columns 2 to 19 and rows 2 to 9.
        const D3DRECT clearRect{2, 2, 20, 10};
        device->Clear(1, &clearRect, D3DCLEAR_TARGET, 0xFF800000, 1.0f, 0);

        // Position and size, not corners: columns 32 to 55 and rows 4 to 23. The projection
        // squeezes the full-size quad into this area.
        const D3DVIEWPORT9 inset{32, 4, 24, 20, 0.0f, 1.0f};
        device->SetViewport(&inset);
        DrawQuad(0, 0, Width, Height, 0xFF00C000);
        const D3DVIEWPORT9 whole{0, 0, Width, Height, 0.0f, 1.0f};
        device->SetViewport(&whole);

        // Corners this time: columns 4 to 19 and rows 30 to 39. Unlike the viewport, the scissor
        // rectangle cuts the quad off without moving or scaling it.
        const RECT scissor{4, 30, 20, 40};
        device->SetScissorRect(&scissor);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        DrawQuad(0, 0, Width, Height, 0xFFC0C000);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);

        // The first quad writes 1 into the stencil buffer with colours off; the full-size grey
        // quad then shows in that rectangle alone.
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILREF, 1);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        DrawQuad(24, 26, 40, 44, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        DrawQuad(0, 0, Width, Height, 0xFF808080);
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);

        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); // keeps triangles clockwise on screen
        // With y pointing down, the first triangle runs right and then down to the left, which is
        // clockwise, and the second runs the other way. If drawing upside down reversed the
        // winding, the wrong one would be culled.
        DrawTriangle({{44, 26, 0xFFFFFFFF}, {60, 26, 0xFFFFFFFF}, {44, 36, 0xFFFFFFFF}});
        DrawTriangle({{44, 37, 0xFFFF00FF}, {44, 47, 0xFFFF00FF}, {60, 37, 0xFFFF00FF}});
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                        nullptr),
                  D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        IDirect3DSurface9* backBuffer = nullptr;
        IDirect3DSurface9* depthStencil = nullptr;
        // Each of these getters adds a reference, which is given back at the end of the scene.
        texture->GetSurfaceLevel(0, &surface);
        device->GetRenderTarget(0, &backBuffer);
        device->GetDepthStencilSurface(&depthStencil);
        // As the engine does: a render target without depth-stencil surface, then the back buffer with its own.
        device->SetRenderTarget(0, surface);
        device->SetDepthStencilSurface(nullptr);
        SetPixelProjection(16, 16);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        DrawQuad(0, 0, 16, 8, 0xFF00FF00);
        device->SetRenderTarget(0, backBuffer);
        device->SetDepthStencilSurface(depthStencil);
        // The projection was set for 16 by 16 pixels and has to match the back buffer again before
        // anything is placed on it.
        SetPixelProjection(Width, Height);
        UseShader("poscolortex");
        device->SetTexture(0, texture);
        // Shows the 16 by 16 texture at its own size: its green half lands on rows 12 to 19, its
        // red half on rows 20 to 27.
        DrawTexturedQuad(2, 12, 18, 28);
        device->SetTexture(0, nullptr);
        depthStencil->Release();
        backBuffer->Release();
        surface->Release();
        texture->Release();
    }
};

TEST_F(WindowFrameBufferTest, DrawingIntoTheWindowGivesTheImageOfAnOffScreenBackBuffer)
{
    // If the device were off-screen already, the comparison below would set two off-screen images
    // against each other and prove nothing.
    ASSERT_TRUE(KavoD3D9::Testing::DrawsIntoWindow(device));
    DrawScene();
    const Image inWindow = ReadRenderTarget();
    EXPECT_EQ(inWindow.Rgb(10, 5), 0x800000u);
    EXPECT_EQ(inWindow.Rgb(44, 14), 0x00C000u);
    EXPECT_EQ(inWindow.Rgb(10, 35), 0xC0C000u);
    EXPECT_EQ(inWindow.Rgb(30, 40), 0x808080u);
    EXPECT_EQ(inWindow.Rgb(46, 28), 0xFFFFFFu);
    EXPECT_EQ(inWindow.Rgb(46, 45), 0x000040u) << "counter-clockwise triangle culled";
    EXPECT_EQ(inWindow.Rgb(10, 14), 0x00FF00u) << "render target sampled upright";
    EXPECT_EQ(inWindow.Rgb(10, 26), 0xFF0000u);

    // The same device with the window a size larger: the back buffer goes off-screen.
    SDL_SetWindowSize(window, Width + 8, Height);
    // The back buffer keeps its size, so the wider window is the one thing that no longer fits.
    D3DPRESENT_PARAMETERS parameters = Parameters(Width, Height);
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    ASSERT_FALSE(KavoD3D9::Testing::DrawsIntoWindow(device));
    ApplyEngineStates();
    DrawScene();
    const Image offScreen = ReadRenderTarget();
    // Equal sizes first, so that the same coordinates are valid in both images.
    ASSERT_EQ(offScreen.pixels.size(), inWindow.pixels.size());
    for (UINT y = 0; y < Height; ++y)
        for (UINT x = 0; x < Width; ++x)
            ASSERT_EQ(offScreen.At(x, y), inWindow.At(x, y)) << "at " << x << ", " << y;
}

TEST_F(WindowFrameBufferTest, AnotherDepthStencilSurfaceMovesTheBackBufferOffScreenWithItsContents)
{
    UseShader("poscolor");
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILREF, 3);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    DrawQuad(0, 0, 16, 16, 0xFFFF0000); // red, stencil 3 in the top-left corner
    IDirect3DSurface9* automatic = nullptr;
    IDirect3DSurface9* own = nullptr;
    device->GetDepthStencilSurface(&automatic);
    ASSERT_EQ(device->CreateDepthStencilSurface(Width, Height, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &own,
                                                nullptr),
              D3D_OK);
    // The window's colour buffer cannot be combined with a foreign depth-stencil surface, so the
    // back buffer has to move here, taking colours and stencil values along.
    device->SetDepthStencilSurface(own);
    EXPECT_FALSE(KavoD3D9::Testing::DrawsIntoWindow(device));
    device->SetRenderState(D3DRS_STENCILREF, 1);
    DrawQuad(32, 0, 48, 16, 0xFF00FF00); // green, stencil 1 in the own surface

    device->SetDepthStencilSurface(automatic);
    // No Clear comes in between: the values 3 must still be those written before the move.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILREF, 3);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    DrawQuad(0, 0, Width, Height, 0xFF0000FF); // blue only where the automatic surface holds 3
    const Image image = ReadRenderTarget();
    // Blue shows that the stencil values were carried over; red here would mean that the colours
    // came along but the stencil did not.
    EXPECT_EQ(image.Rgb(8, 4), 0x0000FFu);
    EXPECT_EQ(image.Rgb(8, 14), 0x0000FFu);
    // The green quad wrote its 1 into the other surface. The automatic one does not hold 3 here,
    // so blue must not cover the green, which in turn has to survive the change of surface.
    EXPECT_EQ(image.Rgb(40, 8), 0x00FF00u);
    EXPECT_EQ(image.Rgb(8, 30), 0u);
    automatic->Release();
    own->Release();
}

TEST_F(WindowFrameBufferTest, PresentAfterTheWindowWasResizedScalesFromOffScreen)
{
    UseShader("poscolor");
    // Presents once while window and back buffer still agree in size, so the later Present is the
    // first to meet a difference.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    SDL_SetWindowSize(window, Width * 2, Height * 2);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 16, 8, 0xFFFF0000);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_FALSE(KavoD3D9::Testing::DrawsIntoWindow(device));
    // Drawing goes on after the switch, without a Reset or new states, and must land in the new
    // buffer.
    DrawQuad(16, 8, 32, 16, 0xFF00FF00);
    const Image image = ReadRenderTarget();
    // The image keeps the back buffer's size although the window has doubled. The green quad
    // covers rows 8 to 15, so row 12 is green and row 4 black.
    EXPECT_EQ(image.width, Width);
    EXPECT_EQ(image.Rgb(20, 12), 0x00FF00u);
    EXPECT_EQ(image.Rgb(20, 4), 0u);
}

} // namespace
} // namespace KavoD3D9Test
