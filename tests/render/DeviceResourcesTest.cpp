/*
 * Checks the resources a render device hands out: the opacity mask and memory size of textures,
 * the capacity rules of vertex buffers and the primitive counts of descriptors. Textures and
 * buffers mostly come from a real device, while sizes too large for one use a texture held in
 * memory. Some sizes are also read through Lua, where a global holds a bare pointer that the test
 * sets back to nil before the texture goes.
 */
#include "RenderDeviceFixture.h"
#include "TextureTestSupport.h"

#include "tests/application/LuaTestSupport.h"

#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/VertexBuffer.h"

namespace KavoTest
{
namespace
{

using Kavo::IntegerVector;
using Kavo::PrimitiveDescriptor;
using Kavo::PrimitiveType;
using Kavo::RenderTexture;
using Kavo::VertexFormat;

class DeviceResourcesTest : public RenderDeviceFixture
{
protected:
    void SetUp() override
    {
        RenderDeviceFixture::SetUp();
        CreateReadyDevice();
    }

    // Creates the texture without contents; a test that needs a mask uploads its own pixels. The
    // caller owns the result.
    std::unique_ptr<RenderTexture> Texture(int width, int height, int format, unsigned bits)
    {
        return std::unique_ptr<RenderTexture>(device->CreateTexture(IntegerVector(width, height), format, bits, false));
    }
};

TEST_F(DeviceResourcesTest, OpacityMaskMarksOnlyFullyTransparentPixels)
{
    auto texture = Texture(2, 2, RenderTexture::RGBA32, 32);
    // The alpha values are 255 and 0 in the first row, 255 and 1 in the second. Only 0 counts as
    // transparent, so the pixel with alpha 1 is still opaque.
    const unsigned char pixels[16] = {0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 9, 9, 9, 1};
    ASSERT_TRUE(texture->Upload(IntegerVector(2, 2), RenderTexture::RGBA32, 32, pixels, 16, nullptr));
    EXPECT_TRUE(texture->IsMaskBuilt());
    struct Case
    {
        int x, y;
        bool opaque;
    };
    // Points outside the texture are not opaque. (2, 0) matters most: without a range check it
    // would run on into (0, 1), the third pixel, which is opaque.
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, true}, {1, 1, true}, {2, 0, false}, {-1, 0, false},
                          {0, 2, false}};
    for (const Case& c : cases)
        EXPECT_EQ(texture->IsOpaqueAt(IntegerVector(c.x, c.y)), c.opaque) << c.x << "," << c.y;
}

TEST_F(DeviceResourcesTest, TexturesWithoutTransparentPixelsHaveNoMask)
{
    auto opaque = Texture(2, 1, RenderTexture::RGBA32, 32);
    const unsigned char rgba[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    ASSERT_TRUE(opaque->Upload(IntegerVector(2, 1), RenderTexture::RGBA32, 32, rgba, 8, nullptr));
    auto rgb = Texture(2, 1, RenderTexture::RGB24, 24);
    // All bytes are zero, yet the pixels count as opaque, because this format has no alpha.
    const unsigned char bgr[6] = {};
    ASSERT_TRUE(rgb->Upload(IntegerVector(2, 1), RenderTexture::RGB24, 24, bgr, 6, nullptr));
    // Without a mask IsOpaqueAt answers true for the pixels of the texture, so callers need not
    // ask IsMaskBuilt first.
    for (RenderTexture* texture : {opaque.get(), rgb.get()})
    {
        EXPECT_FALSE(texture->IsMaskBuilt());
        EXPECT_TRUE(texture->IsOpaqueAt(IntegerVector(0, 0)));
        EXPECT_TRUE(texture->IsOpaqueAt(IntegerVector(1, 0)));
    }
}

TEST_F(DeviceResourcesTest, PaletteEntryWithoutAlphaMakesItsPixelsTransparent)
{
    auto texture = Texture(3, 1, RenderTexture::Paletted8, 8);
    unsigned char palette[RenderTexture::PaletteBytes];
    std::fill(std::begin(palette), std::end(palette), 255);
    // The alpha byte of entry 5, at 5 * 4 + 3 = 23. The other entries stay opaque, so index 4
    // tells the two apart.
    palette[5 * 4 + 3] = 0;
    const unsigned char indices[3] = {5, 4, 5};
    ASSERT_TRUE(texture->Upload(IntegerVector(3, 1), RenderTexture::Paletted8, 8, indices, 3, palette));
    EXPECT_FALSE(texture->IsOpaqueAt(IntegerVector(0, 0)));
    EXPECT_TRUE(texture->IsOpaqueAt(IntegerVector(1, 0)));
    EXPECT_FALSE(texture->IsOpaqueAt(IntegerVector(2, 0)));
}

TEST_F(DeviceResourcesTest, UploadOfAnotherSizeOrFormatChangesNothing)
{
    auto texture = Texture(64, 32, RenderTexture::RGBA32, 32);
    std::vector<unsigned char> pixels(64 * 32 * 4, 255);
    // Makes pixel (0, 0) transparent. The refused uploads carry only opaque pixels, so the last
    // check would fail if one of them had replaced the mask.
    pixels[3] = 0;
    ASSERT_TRUE(texture->Upload(IntegerVector(64, 32), RenderTexture::RGBA32, 32, pixels.data(), 0, nullptr));
    std::vector<unsigned char> larger(64 * 64 * 4, 255);
    EXPECT_FALSE(texture->Upload(IntegerVector(64, 64), RenderTexture::RGBA32, 32, larger.data(), 0, nullptr));
    EXPECT_FALSE(texture->Upload(IntegerVector(64, 32), RenderTexture::RGB24, 24, larger.data(), 0, nullptr));
    // The format fits but the bit count does not, and that is enough for a refusal.
    EXPECT_FALSE(texture->Upload(IntegerVector(64, 32), RenderTexture::RGBA32, 24, larger.data(), 0, nullptr));
    EXPECT_FALSE(texture->IsOpaqueAt(IntegerVector(0, 0)));
}

TEST_F(DeviceResourcesTest, MemorySizeAndRenderTargetFlag)
{
    // 100 * 50 pixels of 3 bytes.
    EXPECT_EQ(Texture(100, 50, RenderTexture::RGB24, 24)->GetMemorySize(), 15000u);
    std::unique_ptr<RenderTexture> paletted(
        device->CreateTexture(IntegerVector(4, 4), RenderTexture::Paletted8, 8, true));
    // The texture was requested as a render target, but a paletted one does not become one.
    EXPECT_FALSE(paletted->IsRenderTarget());
}

TEST_F(DeviceResourcesTest, ScriptsReadTheMemorySizeOfATexture)
{
    auto texture = Texture(16, 8, RenderTexture::RGBA32, 32);
    luabind::globals(Lua())["texture"] = texture.get();
    // 16 * 8 pixels of 4 bytes.
    EXPECT_EQ(Eval<unsigned>("texture:GetMemorySize()"), 512u);
    luabind::globals(Lua())["texture"] = luabind::nil;
}

// Sizes that no device takes still count right: the memory figures of large textures must not wrap at 4 GiB.
TEST_F(DeviceResourcesTest, MemorySizeIsCountedBeyond32Bits)
{
    // 46341 is the smallest side whose square no longer fits a signed 32-bit integer: 46341 *
    // 46341 = 2147488281, times 3 bytes gives 6442464843. The product therefore has to be widened
    // before the first multiplication. A negative side counts as 0 bytes.
    const struct
    {
        int width, height, format;
        unsigned bits;
        std::uint64_t bytes;
    } cases[] = {
        {100, 50, RenderTexture::RGB24, 24, 15000},
        {65536, 65536, RenderTexture::RGBA32, 32, 1ull << 34},
        {70000, 70000, RenderTexture::Paletted8, 8, 4900000000ull},
        {46341, 46341, RenderTexture::RGB24, 24, 6442464843ull},
        {-5, 10, RenderTexture::RGBA32, 32, 0},
    };
    for (const auto& c : cases)
    {
        MemoryTexture texture(IntegerVector(c.width, c.height), c.format, c.bits);
        EXPECT_EQ(texture.GetMemorySize(), c.bytes) << c.width << " x " << c.height;
    }

    MemoryTexture huge(IntegerVector(65536, 65536), RenderTexture::RGBA32, 32);
    // Cast to the base class so that Lua gets the object as a RenderTexture.
    luabind::globals(Lua())["texture"] = static_cast<RenderTexture*>(&huge);
    // Read as a double, which holds 2^34 exactly; a 32-bit result would have wrapped to 0.
    EXPECT_EQ(Eval<double>("texture:GetMemorySize()"), 17179869184.0);
    luabind::globals(Lua())["texture"] = luabind::nil;
}

TEST_F(DeviceResourcesTest, RunTakesOnlyBatchesOfItsDescriptorThatFit)
{
    // 160 vertex bytes and 24 index bytes. A quad needs 48 and 12, so a third one would still fit
    // by its vertices, 144 of 160, and is refused for its indices alone.
    std::unique_ptr<Kavo::VertexBuffer> buffer(device->CreateVertexBuffer(160, 24));
    Kavo::GeometryBatch quad; // 4 vertices of 12 bytes, 6 indices
    FillQuad(quad, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_FALSE(buffer->TryAppend(quad)) << "not locked";
    buffer->Begin(quad);
    EXPECT_TRUE(buffer->TryAppend(quad));
    EXPECT_TRUE(buffer->TryAppend(quad)) << "24 index bytes hold exactly two quads";
    EXPECT_FALSE(buffer->TryAppend(quad)) << "the index capacity is used up";
    buffer->End();

    Kavo::GeometryBatch fan;
    fan.SetDescriptor(PrimitiveDescriptor(PrimitiveType::TriangleFan, VertexFormat::PosColor, false));
    const unsigned char vertices[36] = {};
    fan.AppendVertices(vertices, sizeof(vertices));
    // Begin starts an empty run, so the quads from before no longer take up space.
    buffer->Begin(fan);
    EXPECT_FALSE(buffer->TryAppend(quad)) << "another descriptor";
    EXPECT_TRUE(buffer->TryAppend(fan)) << "a strip or fan goes into an empty run";
    // Both fans would fit, 72 of 160 bytes. The second is refused because its vertices would
    // continue the first fan instead of starting a new one.
    EXPECT_FALSE(buffer->TryAppend(fan)) << "but never behind other geometry";
    buffer->End();

    Kavo::GeometryBatch large;
    large.SetDescriptor(PrimitiveDescriptor(PrimitiveType::TriangleList, VertexFormat::PosColor, false));
    // 14 vertices of 12 bytes, just over the capacity of 160. The run is empty, so only the size
    // can be the reason for the refusal.
    const unsigned char many[168] = {};
    large.AppendVertices(many, sizeof(many));
    buffer->Begin(large);
    EXPECT_FALSE(buffer->TryAppend(large)) << "more vertex bytes than the capacity";
    buffer->End();
}

TEST(PrimitiveDescriptor, PrimitiveCountsFollowTheTypeAndTheIndices)
{
    struct Case
    {
        int type;
        int format;
        bool indexed;
        unsigned vertexBytes;
        unsigned indexBytes;
        unsigned primitives;
    };
    // A vertex takes 12 bytes in PosColor, 20 in PosColorTex and 28 in PosColorTex2. 36 bytes are
    // 3 vertices: 3 points, 1 line with a vertex left over, or 2 strip lines. When indexed, the
    // index bytes decide: 12 bytes are 6 indices and 2 triangles. Strips and fans too short for
    // one primitive give 0 and must not wrap below zero. An unknown type or an empty format also
    // gives 0.
    const Case cases[] = {
        {PrimitiveType::PointList, VertexFormat::PosColor, false, 36, 0, 3},
        {PrimitiveType::LineList, VertexFormat::PosColor, false, 36, 0, 1},
        {PrimitiveType::LineStrip, VertexFormat::PosColor, false, 36, 0, 2},
        {PrimitiveType::LineStrip, VertexFormat::PosColor, false, 0, 0, 0},
        {PrimitiveType::TriangleList, VertexFormat::PosColorTex, true, 80, 12, 2},
        {PrimitiveType::TriangleStrip, VertexFormat::PosColorTex2, false, 28, 0, 0},
        {PrimitiveType::TriangleFan, VertexFormat::PosColorTex2, false, 28 * 5, 0, 3},
        {PrimitiveType::TriangleList, VertexFormat::None, false, 36, 0, 0},
        {9, VertexFormat::PosColor, false, 36, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrimitiveDescriptor(c.type, c.format, c.indexed).GetPrimitiveCount(c.vertexBytes, c.indexBytes),
                  c.primitives)
            << (&c - cases);
}

} // namespace
} // namespace KavoTest
