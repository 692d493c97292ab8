/*
 * Draws small scenes and checks single pixels of the result, to pin down how the device places,
 * colours and combines what it is given. A typical test clears to a known colour, binds a shader
 * pair, sets the state in question, draws through the fixture and reads the target back. The
 * pixels checked are often on either side of an edge, so a shift of one pixel shows. Tests that
 * bind textures or buffers unbind and release them before they end, because the fixture expects
 * the device's reference count to reach zero.
 */
#include "DeviceFixture.h"

#include <cstring>

namespace KavoD3D9Test
{
namespace
{

using DrawingTest = DeviceFixture;

// Written 0xAARRGGBB with full alpha, as Image::At returns pixels. Image::Rgb drops the top byte,
// so its results are compared with six-digit values instead.
const D3DCOLOR Black = 0xFF000000;
const D3DCOLOR Red = 0xFFFF0000;
const D3DCOLOR Green = 0xFF00FF00;
const D3DCOLOR Blue = 0xFF0000FF;
const D3DCOLOR White = 0xFFFFFFFF;

TEST_F(DrawingTest, ClearFillsOnlyTheViewport)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Blue, 1.0f, 0);
    // Covers columns 8 to 23 and rows 4 to 15, as 8 + 16 = 24 and 4 + 12 = 16 are the first ones
    // outside.
    const D3DVIEWPORT9 viewport{8, 4, 16, 12, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Red, 1.0f, 0);
    const Image image = ReadRenderTarget();
    EXPECT_EQ(image.At(8, 4), Red);   // top-left pixel of the viewport
    EXPECT_EQ(image.At(23, 15), Red); // bottom-right pixel of the viewport
    // These four pixels lie one step outside the left, top, right and bottom edges in turn, and
    // must keep the first clear's colour.
    EXPECT_EQ(image.At(7, 4), Blue);
    EXPECT_EQ(image.At(8, 3), Blue);
    EXPECT_EQ(image.At(24, 15), Blue);
    EXPECT_EQ(image.At(23, 16), Blue);
}

// Red, green and blue differ in the vertex colour, so swapped channels would show. Its alpha is
// full, so the blending SetUp turned on replaces the background completely.
TEST_F(DrawingTest, TriangleLandsWithTopLeftOriginAndVertexColours)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Black, 1.0f, 0);
    UseShader("poscolor");
    // A triangle over the top-left corner only, with BGRA-ordered D3DCOLOR vertex colours.
    const VertexPosColor triangle[3] = {{0, 0, 0xFF102030}, {32, 0, 0xFF102030}, {0, 24, 0xFF102030}};
    UseDeclaration(false);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(VertexPosColor)), D3D_OK);
    const Image image = ReadRenderTarget();
    EXPECT_EQ(image.Rgb(2, 2), 0x102030u);
    EXPECT_EQ(image.Rgb(60, 44), 0u);
    // This pixel would be coloured if the picture were upside down, since the triangle would then
    // sit in the bottom-left corner.
    EXPECT_EQ(image.Rgb(2, 44), 0u);
}

// The projection still spans 64 by 48, so the quad fills clip space and must land exactly on the
// viewport: columns 32 to 63, rows 24 to 47. Being in the lower half, the viewport would also
// reveal a vertical origin counted from the bottom, which would put it in rows 0 to 23.
TEST_F(DrawingTest, ViewportPlacesClipSpaceInsideIt)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Black, 1.0f, 0);
    const D3DVIEWPORT9 viewport{32, 24, 32, 24, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    UseShader("poscolor");
    DrawQuad(0, 0, Width, Height, Green);
    const Image image = ReadRenderTarget();
    EXPECT_EQ(image.Rgb(32, 24), 0x00FF00u);
    EXPECT_EQ(image.Rgb(63, 47), 0x00FF00u);
    EXPECT_EQ(image.Rgb(31, 24), 0u);
    EXPECT_EQ(image.Rgb(32, 23), 0u);
}

TEST_F(DrawingTest, DynamicBuffersDrawIndexedWithDiscardLocks)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Black, 1.0f, 0);
    UseShader("poscolor");
    UseDeclaration(false);
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // Larger than needed: a quad takes 4 vertices of 12 bytes, 48 in all, and its six indices take
    // 12.
    ASSERT_EQ(device->CreateVertexBuffer(1024, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertices,
                                         nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(256, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                        &indices, nullptr),
              D3D_OK);
    // Two runs through the same buffers: the second lock discards the first run's contents.
    const struct
    {
        float left, right;
        D3DCOLOR color;
    } runs[] = {{0, 32, Red}, {32, 64, Green}};
    for (const auto& run : runs)
    {
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        // An offset and size of 0 lock the whole buffer. Discarding lets the new contents be
        // written without disturbing the draw already issued from the old ones.
        ASSERT_EQ(vertices->Lock(0, 0, &vertexMemory, D3DLOCK_DISCARD), D3D_OK);
        ASSERT_EQ(indices->Lock(0, 0, &indexMemory, D3DLOCK_DISCARD), D3D_OK);
        const VertexPosColor quad[4] = {
            {run.left, 0, run.color}, {run.right, 0, run.color}, {run.right, 48, run.color}, {run.left, 48, run.color}};
        const WORD quadIndices[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(vertexMemory, quad, sizeof quad);
        std::memcpy(indexMemory, quadIndices, sizeof quadIndices);
        vertices->Unlock();
        indices->Unlock();
        device->SetStreamSource(0, vertices, 0, sizeof(VertexPosColor));
        device->SetIndices(indices);
        ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    }
    // Read only after both runs, so red on the left shows that the first draw kept its own
    // vertices although the buffer was refilled since.
    const Image image = ReadRenderTarget();
    EXPECT_EQ(image.Rgb(5, 20), 0xFF0000u);
    EXPECT_EQ(image.Rgb(40, 20), 0x00FF00u);
    // The device lets go of the buffers before the test releases them.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vertices->Release();
    indices->Release();
}

TEST_F(DrawingTest, TextureMemoryIsBgraWithTheFirstRowOnTop)
{
    // Quadrants: red, green on top; blue, white below.
    const std::uint32_t texels[4] = {Red, Green, Blue, White};
    // The pitch of 8 is two texels of four bytes. On a little-endian machine a 0xAARRGGBB value
    // lies in memory as blue, green, red, alpha.
    IDirect3DTexture9* texture = CreateTexture(2, 2, D3DFMT_A8R8G8B8, texels, 8);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Black, 1.0f, 0);
    UseShader("poscolortex");
    device->SetTexture(0, texture);
    DrawTexturedQuad(0, 0, Width, Height);
    const Image image = ReadRenderTarget();
    // The quad stretches each texel over 32 by 24 pixels, and the four points checked lie near the
    // outer corners, far from where the quadrants meet.
    EXPECT_EQ(image.Rgb(4, 4), 0xFF0000u);
    EXPECT_EQ(image.Rgb(60, 4), 0x00FF00u);
    EXPECT_EQ(image.Rgb(4, 44), 0x0000FFu);
    EXPECT_EQ(image.Rgb(60, 44), 0xFFFFFFu);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// The texel is red with alpha 0, drawn over blue with the blending from SetUp. Where alpha counts,
// the result is 0 * red + 1 * blue, so blue stays. In X8R8G8B8 the top byte is ignored and alpha
// reads as 1, so red covers it.
TEST_F(DrawingTest, TextureAlphaCountsOnlyInA8R8G8B8)
{
    const struct
    {
        D3DFORMAT format;
        std::uint32_t expected;
    } cases[] = {{D3DFMT_A8R8G8B8, 0x0000FF}, {D3DFMT_X8R8G8B8, 0xFF0000}};
    UseShader("poscolortex");
    for (const auto& c : cases)
    {
        const std::uint32_t transparentRed = 0x00FF0000;
        IDirect3DTexture9* texture = CreateTexture(1, 1, c.format, &transparentRed, 4);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, Blue, 1.0f, 0);
        device->SetTexture(0, texture);
        DrawTexturedQuad(0, 0, Width, Height);
        EXPECT_EQ(ReadRenderTarget().Rgb(10, 10), c.expected) << "format " << c.format;
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_F(DrawingTest, PalettedTextureLooksUpItsPaletteOnStagePlusTwo)
{
    const unsigned char indices[4] = {0, 1, 2, 255};
    // Entries not set below stay zero, which is transparent black, so a lookup that hits a wrong
    // entry leaves the black background showing.
    std::uint32_t palette[256] = {};
    palette[0] = Red;
    palette[1] = Green;
    palette[2] = Blue;
    palette[255] = White;
    IDirect3DTexture9* indexTexture = CreateTexture(4, 1, D3DFMT_L8, indices, 4);
    IDirect3DTexture9* paletteTexture = CreateTexture(256, 1, D3DFMT_A8R8G8B8, palette, sizeof palette);
    // The engine's palette set-up: point filtering on the index stage, clamped point filtering on the palette.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    // Indices must not be blended: halfway between 2 and 255 lies about 128, an unrelated palette
    // entry.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // An L8 value of 255 reads as 1.0. Used directly as a coordinate, that is the palette's far
    // edge, where clamping stays on entry 255 and wrapping would go round to entry 0.
    device->SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTexture(0, indexTexture);
    device->SetTexture(2, paletteTexture);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Black, 1.0f, 0);
    UseShader("poscolortexpal");
    DrawTexturedQuad(0, 0, Width, Height);
    const Image image = ReadRenderTarget();
    // Four index texels over 64 pixels make columns 16 wide, so 8, 24, 40 and 56 are their
    // middles.
    EXPECT_EQ(image.Rgb(8, 20), 0xFF0000u);
    EXPECT_EQ(image.Rgb(24, 20), 0x00FF00u);
    EXPECT_EQ(image.Rgb(40, 20), 0x0000FFu);
    EXPECT_EQ(image.Rgb(56, 20), 0xFFFFFFu);
    device->SetTexture(0, nullptr);
    device->SetTexture(2, nullptr);
    indexTexture->Release();
    paletteTexture->Release();
}

// The quad is red with alpha 0x80, or 128 / 255, over blue. Normal blending gives red 128 and blue
// 255 - 128 = 127, hence 0x80007F. Adding keeps the blue at 255, hence 0x8000FF. With blending off
// the red replaces the blue whatever its alpha.
TEST_F(DrawingTest, BlendingFollowsTheBlendStates)
{
    const struct
    {
        BOOL enabled;
        D3DBLEND source, destination;
        std::uint32_t expected;
    } cases[] = {
        {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80007F}, // the engine's normal blending
        {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x8000FF},         // additive sprites
        {FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF0000},
    };
    UseShader("poscolor");
    for (const auto& c : cases)
    {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.enabled);
        device->SetRenderState(D3DRS_SRCBLEND, c.source);
        device->SetRenderState(D3DRS_DESTBLEND, c.destination);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, Blue, 1.0f, 0);
        DrawQuad(0, 0, Width, Height, 0x80FF0000);
        // Compared with RgbNear because the blended values are rounded.
        EXPECT_TRUE(RgbNear(ReadRenderTarget().Rgb(10, 10), c.expected))
            << "blend " << c.enabled << " " << c.source << " " << c.destination;
    }
}

TEST_F(DrawingTest, ScissorRectangleClipsDrawingButNotWhenDisabled)
{
    UseShader("poscolor");
    // The right and bottom values are exclusive: drawing reaches columns 10 to 19 and rows 5 to
    // 14.
    const RECT scissor{10, 5, 20, 15};
    device->SetScissorRect(&scissor);
    // The rectangle stays set in the second round, so only the render state decides whether it
    // clips.
    for (BOOL enabled : {TRUE, FALSE})
    {
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, enabled);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, Black, 1.0f, 0);
        DrawQuad(0, 0, Width, Height, Green);
        const Image image = ReadRenderTarget();
        EXPECT_EQ(image.Rgb(10, 5), 0x00FF00u);
        EXPECT_EQ(image.Rgb(19, 14), 0x00FF00u);
        // Column 20 and, below, row 4 are the first ones outside the rectangle on the right and at
        // the top.
        EXPECT_EQ(image.Rgb(20, 14), enabled ? 0u : 0x00FF00u);
        EXPECT_EQ(image.Rgb(19, 4), enabled ? 0u : 0x00FF00u);
    }
}

} // namespace
} // namespace KavoD3D9Test
