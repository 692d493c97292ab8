/*
 * Draws small scenes through a Direct3D 9 render device and checks single pixels read back from
 * the back buffer. A test opens a frame, sets state on the device, draws quads or a batch, closes
 * the frame and only then reads the pixels. The sample points sit just inside and just outside the
 * drawn edges, so a shift of one pixel, a flipped axis or an ignored state shows up as a wrong
 * colour. The state belongs to the device and carries over from one draw to the next, so the order
 * of the setter calls is part of each test.
 */
#include "RenderDeviceFixture.h"

#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/Shader.h"
#include "Kavo/render/Vertices.h"
#include "Kavo/render/VertexBuffer.h"

namespace KavoTest
{
namespace
{

using Kavo::BlendFactor;
using Kavo::ClearFlags;
using Kavo::CompareFunction;
using Kavo::IntRect;
using Kavo::IntegerVector;
using Kavo::RenderTexture;
using Kavo::StencilOperation;

// Packed as 0xAARRGGBB. The values read back through Rgb carry no alpha, so Red is compared with
// 0xFF0000.
const std::uint32_t Red = 0xFFFF0000;
const std::uint32_t Green = 0xFF00FF00;
const std::uint32_t Blue = 0xFF0000FF;

class DeviceDrawingTest : public RenderDeviceFixture
{
protected:
    void SetUp() override
    {
        // gtest calls only the most derived SetUp, so the base preparation would be skipped
        // without this call.
        RenderDeviceFixture::SetUp();
        CreateReadyDevice();
    }

    // Creates the texture and fills it with an upload of the same size, format and bit count. The
    // caller owns the result and has to keep it alive while the device draws with it. The check is
    // an EXPECT because gtest's ASSERT macros only work in functions that return void.
    std::unique_ptr<RenderTexture> MakeTexture(int format, unsigned bits, int width, int height,
                                               const std::vector<unsigned char>& pixels,
                                               const unsigned char* palette = nullptr)
    {
        std::unique_ptr<RenderTexture> texture(device->CreateTexture(IntegerVector(width, height), format, bits, false));
        EXPECT_TRUE(texture->Upload(IntegerVector(width, height), format, bits, pixels.data(),
                                    static_cast<unsigned>(pixels.size()), palette));
        return texture;
    }
};

TEST_F(DeviceDrawingTest, ColouredTriangleLandsWithTopLeftOrigin)
{
    BeginFrame();
    const Kavo::HardwareColor color(0xFF102030);
    // The right angle is at the origin and the long side runs from (32, 0) to (0, 24). Pixel (2,
    // 2) is well inside. Pixel (2, 44) is near the bottom of the 48 rows and would be coloured
    // instead if the y axis pointed up.
    const Kavo::VertexPosColor triangle[3] = {{{0, 0}, color}, {{32, 0}, color}, {{0, 24}, color}};
    batch.SetDescriptor(Kavo::PrimitiveDescriptor(Kavo::PrimitiveType::TriangleList, Kavo::VertexFormat::PosColor,
                                                  false));
    batch.AppendVertices(triangle, sizeof(triangle));
    device->DrawGeometry(batch);
    EndFrame();
    const Pixels pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.Rgb(2, 2), 0x102030u);
    EXPECT_EQ(pixels.Rgb(60, 44), 0u);
    EXPECT_EQ(pixels.Rgb(2, 44), 0u);
    EXPECT_EQ(device->GetAutoShader(), device->GetBuiltInShader(Kavo::ShaderKind::PosColor));
}

TEST_F(DeviceDrawingTest, TexturedQuadReadsBgraBytesTexelForPixel)
{
    // Four texels in memory order B, G, R, A: red, green / blue, grey.
    const std::vector<unsigned char> texels = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 64, 64, 64, 255};
    auto texture = MakeTexture(RenderTexture::RGBA32, 32, 2, 2, texels);
    BeginFrame();
    device->SetTexture(0, texture.get());
    // The corners are left, top, right and bottom, with the last two exclusive. Two texels land on
    // two pixels each way, 10 and 11, so pixel (12, 12) stays black.
    DrawTexturedQuad(10, 10, 12, 12);
    EndFrame();
    const Pixels pixels = ReadBackBuffer();
    EXPECT_TRUE(RgbNear(pixels.Rgb(10, 10), 0xFF0000));
    EXPECT_TRUE(RgbNear(pixels.Rgb(11, 10), 0x00FF00));
    EXPECT_TRUE(RgbNear(pixels.Rgb(10, 11), 0x0000FF));
    EXPECT_TRUE(RgbNear(pixels.Rgb(11, 11), 0x404040));
    EXPECT_EQ(pixels.Rgb(12, 12), 0u);
}

TEST_F(DeviceDrawingTest, Rgb24TextureExpandsToOpaquePixels)
{
    const std::vector<unsigned char> texels = {0x30, 0x20, 0x10}; // B, G, R
    auto texture = MakeTexture(RenderTexture::RGB24, 24, 1, 1, texels);
    BeginFrame();
    device->SetTexture(0, texture.get());
    // One texel is stretched over sixteen pixels, so the sampled pixel does not depend on texel
    // alignment.
    DrawTexturedQuad(0, 0, 4, 4);
    EndFrame();
    EXPECT_TRUE(RgbNear(ReadBackBuffer().Rgb(1, 1), 0x102030));
}

TEST_F(DeviceDrawingTest, PalettedTextureDrawsPaletteColoursThroughThePaletteShader)
{
    unsigned char palette[RenderTexture::PaletteBytes] = {};
    const unsigned char entry7[4] = {0x00, 0x80, 0xFF, 0xFF};  // B, G, R, A: orange
    const unsigned char entry200[4] = {0xFF, 0x00, 0x40, 0xFF}; // violet
    // An entry takes four bytes, so index 7 starts at byte 28 and index 200 at byte 800. The other
    // entries stay zero, and a wrong index would therefore read as black.
    std::copy(entry7, entry7 + 4, palette + 7 * 4);
    std::copy(entry200, entry200 + 4, palette + 200 * 4);
    auto texture = MakeTexture(RenderTexture::Paletted8, 8, 2, 1, {7, 200}, palette);
    BeginFrame();
    device->SetTexture(0, texture.get());
    DrawTexturedQuad(0, 0, 2, 1);
    EndFrame();
    EXPECT_TRUE(device->IsPaletteBound());
    // The paletted texture alone switches the automatic shader to the palette variant; the test
    // never picks a shader.
    EXPECT_EQ(device->GetAutoShader(), device->GetBuiltInShader(Kavo::ShaderKind::PosColorTexPal));
    const Pixels pixels = ReadBackBuffer();
    EXPECT_TRUE(RgbNear(pixels.Rgb(0, 0), 0xFF8000));
    EXPECT_TRUE(RgbNear(pixels.Rgb(1, 0), 0x4000FF));
}

TEST_F(DeviceDrawingTest, BlendFunctionsMixWithTheTarget)
{
    // Source alpha 0x80 is about 0.502. With InvSrcAlpha red becomes about 0x80 and blue keeps
    // about 0x7F, which the tolerance of 3 accepts as 0x800080. With One as destination blue stays
    // 0xFF. With blending off the source replaces the target, whatever its alpha. In the last row
    // the source counts as zero and the target as one, so the blue is unchanged.
    struct Case
    {
        bool enabled;
        BlendFactor::Type source;
        BlendFactor::Type destination;
        std::uint32_t expected;
    };
    // Half-transparent red over blue.
    const Case cases[] = {
        {true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0x800080},
        {true, BlendFactor::SrcAlpha, BlendFactor::One, 0x8000FF},
        {true, BlendFactor::One, BlendFactor::Zero, 0xFF0000},
        {false, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFF0000},
        {true, static_cast<BlendFactor::Type>(99), BlendFactor::One, 0x0000FF}, // unknown factors are ZERO
    };
    for (const Case& c : cases)
    {
        // Each case starts again from a blue target, otherwise it would blend over the result of
        // the case before.
        BeginFrame(Blue);
        device->SetAlphaBlendEnabled(c.enabled);
        device->SetBlendFunc(c.source, c.destination);
        DrawQuad(0, 0, 8, 8, 0x80FF0000);
        EndFrame();
        EXPECT_TRUE(RgbNear(ReadBackBuffer().Rgb(4, 4), c.expected, 3)) << "case " << (&c - cases);
    }
}

TEST_F(DeviceDrawingTest, ViewportAndScissorLimitDrawing)
{
    BeginFrame();
    device->SetViewport(IntRect(32, 24, 32, 24));
    DrawQuad(0, 0, Width, Height, Green); // the whole design area, squeezed into the viewport
    // The full viewport has to be back before the second quad, or its coordinates would be
    // squeezed as well.
    device->SetViewport(IntRect(0, 0, Width, Height));
    // The rectangle is position and size, so it lets through pixels 4 to 11 on both axes. The
    // checks at 3 and 12 are the first ones outside.
    device->SetScissorRect(IntRect(4, 4, 8, 8));
    device->SetScissorEnabled(true);
    DrawQuad(0, 0, 32, 24, Red);
    device->SetScissorEnabled(false);
    EndFrame();
    const Pixels pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.Rgb(32, 24), 0x00FF00u);
    EXPECT_EQ(pixels.Rgb(63, 47), 0x00FF00u);
    EXPECT_EQ(pixels.Rgb(31, 30), 0u);
    EXPECT_EQ(pixels.Rgb(4, 4), 0xFF0000u);
    EXPECT_EQ(pixels.Rgb(11, 11), 0xFF0000u);
    EXPECT_EQ(pixels.Rgb(3, 4), 0u);
    EXPECT_EQ(pixels.Rgb(12, 11), 0u);
}

TEST_F(DeviceDrawingTest, StencilMarksAreaThatLaterDrawsAreClippedTo)
{
    BeginFrame();
    device->SetStencilEnabled(true);
    // Only the low 8 bits of reference and mask count: 0x101 is 1.
    device->SetStencilFunc(CompareFunction::Always, 0x101, 0x1FF);
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Replace, StencilOperation::Replace);
    // The marking quad should change the stencil only. With colour writes left on, its red would
    // show up in the picture.
    device->SetColorWriteMask(false, false, false, false);
    DrawQuad(8, 8, 24, 24, Red);
    device->SetColorWriteMask(true, true, true, true);
    // From here on the stencil is only read. If the green draw still replaced values, the blue
    // draw would test against changed marks.
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep);
    device->SetStencilFunc(CompareFunction::Equal, 1, 0xFF);
    DrawQuad(0, 0, Width, Height, Green);
    // Equal and NotEqual with the same reference divide the screen between them: green on pixels 8
    // to 23, blue everywhere else.
    device->SetStencilFunc(CompareFunction::NotEqual, 1, 0xFF);
    DrawQuad(0, 0, Width, Height, Blue);
    device->SetStencilEnabled(false);
    EndFrame();
    const Pixels pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.Rgb(8, 8), 0x00FF00u);
    EXPECT_EQ(pixels.Rgb(23, 23), 0x00FF00u);
    EXPECT_EQ(pixels.Rgb(24, 24), 0x0000FFu);
    EXPECT_EQ(pixels.Rgb(2, 2), 0x0000FFu);
}

TEST_F(DeviceDrawingTest, IncrementAndDecrementCountNestedAreas)
{
    BeginFrame();
    device->SetStencilEnabled(true);
    device->SetColorWriteMask(false, false, false, false);
    device->SetStencilFunc(CompareFunction::Always, 0, 0xFF);
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Increment, StencilOperation::Increment);
    // The square from 0 to 32 counts to 1, and the next one adds 1 from 8 to 40, so the pixels
    // from 8 to 32 hold 2.
    DrawQuad(0, 0, 32, 32, Red);
    DrawQuad(8, 8, 40, 40, Red); // 2 where both overlap
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Decrement, StencilOperation::Decrement);
    DrawQuad(0, 0, 16, 16, Red); // back to 1 in (8..16), 0 in the rest of that corner
    device->SetColorWriteMask(true, true, true, true);
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep);
    device->SetStencilFunc(CompareFunction::Equal, 2, 0xFF);
    DrawQuad(0, 0, Width, Height, Green);
    // Pixels that count 0, such as (4, 4), match neither this test nor the one for 2 and keep the
    // black of the frame start.
    device->SetStencilFunc(CompareFunction::Equal, 1, 0xFF);
    DrawQuad(0, 0, Width, Height, Blue);
    device->SetStencilEnabled(false);
    EndFrame();
    const Pixels pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.Rgb(20, 20), 0x00FF00u); // in both, not decremented
    EXPECT_EQ(pixels.Rgb(10, 10), 0x0000FFu); // in both, decremented once
    EXPECT_EQ(pixels.Rgb(4, 4), 0u);          // in the first only, decremented
    EXPECT_EQ(pixels.Rgb(36, 36), 0x0000FFu); // in the second only
}

TEST_F(DeviceDrawingTest, EveryFrameStartsWithAClearStencil)
{
    BeginFrame();
    device->SetStencilEnabled(true);
    // Leaves 5 in the stencil of the whole target. If the next frame did not clear it, the Equal 0
    // test would reject every pixel and no green would appear.
    device->SetStencilFunc(CompareFunction::Always, 5, 0xFF);
    device->SetStencilOps(StencilOperation::Replace, StencilOperation::Replace, StencilOperation::Replace);
    DrawQuad(0, 0, Width, Height, Red);
    device->SetStencilEnabled(false);
    EndFrame(); // a frame that left its stencil behind

    device->SetViewport(IntRect(8, 8, 16, 16)); // the clear covers the whole target, whatever the viewport
    BeginFrame();
    // The small viewport was only there for the clear. Pixels (1, 1) and (62, 46) lie outside it
    // and have to be drawn now.
    device->SetViewport(IntRect(0, 0, Width, Height));
    device->SetStencilEnabled(true);
    device->SetStencilFunc(CompareFunction::Equal, 0, 0xFF);
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep);
    DrawQuad(0, 0, Width, Height, Green);
    device->SetStencilEnabled(false);
    EndFrame();
    const Pixels pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.Rgb(1, 1), 0x00FF00u);
    EXPECT_EQ(pixels.Rgb(62, 46), 0x00FF00u);
}

TEST_F(DeviceDrawingTest, VertexBufferDrawsEveryAppendedBatchWithRebasedIndices)
{
    std::unique_ptr<Kavo::VertexBuffer> buffer(device->CreateVertexBuffer(1024, 256));
    Kavo::GeometryBatch first;
    Kavo::GeometryBatch second;
    FillQuad(first, 0, 0, 8, 8, Red);
    FillQuad(second, 16, 0, 24, 8, Green);
    // The batch given here sets the descriptor of the run. The appends come after it, and End
    // comes before the buffer is drawn.
    buffer->Begin(first);
    ASSERT_TRUE(buffer->TryAppend(first));
    ASSERT_TRUE(buffer->TryAppend(second)); // its indices 0..3 become 4..7
    buffer->End();
    BeginFrame();
    device->DrawVertexBuffer(buffer.get());
    EndFrame();
    const Pixels pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.Rgb(4, 4), 0xFF0000u);
    EXPECT_EQ(pixels.Rgb(20, 4), 0x00FF00u);
    // The gap between the quads stays black, which it might not if the second quad's indices still
    // pointed at the first quad's vertices.
    EXPECT_EQ(pixels.Rgb(12, 4), 0u);
    // Two quads of six 16-bit indices each: 12 * 2 = 24 bytes.
    EXPECT_EQ(buffer->GetUsedIndexBytes(), 24u);
    EXPECT_EQ(device->GetCurrentVertexFormat(), Kavo::VertexFormat::PosColor);
}

TEST_F(DeviceDrawingTest, ClearUsesOnlyTheKnownBitsAndTheViewport)
{
    device->SetViewport(IntRect(0, 0, 16, 16));
    // 0x100 is not a known clear flag and the stencil value is wider than 8 bits; the target is
    // still cleared. No frame is open here, so Clear also works outside BeginFrame and EndFrame.
    device->Clear(ClearFlags::Target | 0x100, Red, 1.0f, 0x1FF);
    device->SetViewport(IntRect(0, 0, Width, Height));
    const Pixels pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.Rgb(15, 15), 0xFF0000u);
    // Only "not red" is checked, because this test puts nothing outside the cleared viewport.
    EXPECT_NE(pixels.Rgb(16, 16), 0xFF0000u);
}

} // namespace
} // namespace KavoTest
