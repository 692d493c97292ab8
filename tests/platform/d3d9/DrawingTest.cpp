#include "DeviceFixture.h"

namespace KavoD3D9Test
{
namespace
{

using DrawingTest = DeviceFixture;

TEST_F(DrawingTest, ClearFillsOnlyTheViewport)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    const D3DVIEWPORT9 viewport{8, 4, 16, 12, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    const Image image = ReadRenderTarget();
    EXPECT_EQ(image.At(8, 4), 0xFFFF0000u);    // top-left pixel of the viewport
    EXPECT_EQ(image.At(23, 15), 0xFFFF0000u);  // bottom-right pixel of the viewport
    EXPECT_EQ(image.At(7, 4), 0xFF0000FFu);
    EXPECT_EQ(image.At(8, 3), 0xFF0000FFu);
    EXPECT_EQ(image.At(24, 15), 0xFF0000FFu);
    EXPECT_EQ(image.At(23, 16), 0xFF0000FFu);
}

TEST_F(DrawingTest, TriangleLandsWithTopLeftOriginAndVertexColours)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    UseShader("poscolor");
    // A triangle covering the top-left corner only.
    const VertexPosColor triangle[3] = {{0, 0, 0xFF00FF00}, {32, 0, 0xFF00FF00}, {0, 24, 0xFF00FF00}};
    UseDeclaration(false);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(VertexPosColor)), D3D_OK);
    const Image image = ReadRenderTarget();
    EXPECT_EQ(image.Rgb(2, 2), 0x00FF00u);
    EXPECT_EQ(image.Rgb(60, 44), 0x000000u);
    EXPECT_EQ(image.Rgb(2, 44), 0x000000u);
}

} // namespace
} // namespace KavoD3D9Test
