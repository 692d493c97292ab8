// The render system on the Direct3D 9 device, checked by reading back the back buffer: batched sprites,
// clipping by rectangle and by stacked polygons, and the draw helpers.

#include "RenderDeviceFixture.h"

#include "Kavo/application/Matrix.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/ScreenTest.h"
#include "Kavo/render/TextureLoader.h"

#include <functional>

namespace KavoTest
{
namespace
{

using Kavo::HardwareColor;
using Kavo::IntegerVector;
using Kavo::IntRect;
using Kavo::Polygon;
using Kavo::Rect;
using Kavo::Vector;

const std::uint32_t Black = 0x000000;
const std::uint32_t Red = 0xFF0000;
const std::uint32_t Green = 0x00FF00;
const std::uint32_t Blue = 0x0000FF;
const std::uint32_t White = 0xFFFFFF;

// The Direct3D 9 device, counting the draw calls that reach it.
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

Polygon MakePolygon(std::initializer_list<Vector> points)
{
    Polygon polygon;
    for (const Vector& point : points)
        polygon.AddPoint(point);
    return polygon;
}

Polygon MakeRectangle(float left, float top, float right, float bottom)
{
    return MakePolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}

// A render system with design size 64 x 48 in a 64 x 48 window: one render unit is one pixel.
class RenderSystemDrawingTest : public ::testing::Test
{
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    void SetUp() override
    {
        storage.Mount(KAVO_FRAMEWORK_DATA, true);
        auto owned = std::make_unique<CountingDevice>(storage);
        device = owned.get();
        renderSystem = std::make_unique<Kavo::RenderSystem>(IntegerVector(Width, Height), std::move(owned));
        ASSERT_TRUE(
            renderSystem->Create(Kavo::VideoMode(Width, Height), false, Kavo::ViewportLayout::Stretch));
        ASSERT_EQ(renderSystem->GetViewport(), IntRect(0, 0, Width, Height));
        whiteTexture.reset(renderSystem->CreateTexture(IntegerVector(1, 1), Kavo::RenderTexture::RGBA32, 32));
        const unsigned char whitePixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        ASSERT_TRUE(whiteTexture->Upload(IntegerVector(1, 1), Kavo::RenderTexture::RGBA32, 32, whitePixel, 4,
                                         nullptr));
    }

    void TearDown() override
    {
        if (renderSystem)
            renderSystem->SetTexture(nullptr);
        whiteTexture.reset();
        renderSystem.reset();
    }

    // As the frame loop does: the view scales design units onto the viewport, the projection is orthographic.
    void BeginFrame()
    {
        const Vector offset = renderSystem->GetPixelCenterOffset();
        renderSystem->SetViewMatrix(Kavo::Matrix::CreateScale(renderSystem->GetViewportScale()));
        renderSystem->SetProjectionMatrix(
            Kavo::Matrix::CreateTranslation(Vector(offset.x, -offset.y)) *
            Kavo::Matrix::CreateOrthographic(Vector(renderSystem->GetViewport().size)));
        ASSERT_TRUE(renderSystem->CheckDevice());
        renderSystem->BeginFrame();
    }

    void DrawSprite(float left, float top, float right, float bottom, std::uint32_t color)
    {
        const HardwareColor tint(0xFF000000u | color);
        const Kavo::VertexPosColorTex corners[4] = {{{left, top}, tint, {0, 0}},
                                                    {{right, top}, tint, {1, 0}},
                                                    {{right, bottom}, tint, {1, 1}},
                                                    {{left, bottom}, tint, {0, 1}}};
        renderSystem->SetTexture(whiteTexture.get());
        ASSERT_TRUE(renderSystem->DrawTexturedQuad(corners));
    }

    void FillScreen(std::uint32_t color)
    {
        renderSystem->DrawFilledRect(Rect(0, 0, Width, Height), HardwareColor(0xFF000000u | color));
    }

    // Every pixel against the expected colour of its position.
    void ExpectImage(const std::function<std::uint32_t(int x, int y)>& expected)
    {
        const Pixels pixels = ReadBackBuffer(*device);
        ASSERT_EQ(pixels.width, unsigned(Width));
        int mismatches = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (!RgbNear(pixels.Rgb(x, y), expected(x, y)) && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y
                                  << "): " << RgbNear(pixels.Rgb(x, y), expected(x, y));
        EXPECT_EQ(mismatches, 0);
    }

    LogCapture log;
    Kavo::Storage storage;
    CountingDevice* device = nullptr;
    std::unique_ptr<Kavo::RenderSystem> renderSystem;
    std::unique_ptr<Kavo::RenderTexture> whiteTexture;
};

TEST_F(RenderSystemDrawingTest, ClippedBatchedSceneMatchesTheExpectedImage)
{
    BeginFrame();
    renderSystem->SetClipRect(IntRect(8, 0, 48, Height));       // x in [8, 56)
    renderSystem->PushClipPolygon(MakeRectangle(0, 8, 64, 40)); // y in [8, 40)
    renderSystem->PushClipPolygon(MakeRectangle(0, 0, 32, 48)); // x below 32 as well
    const unsigned drawsBeforeSprites = device->drawCalls;
    DrawSprite(0, 0, 32, 24, Red);
    DrawSprite(32, 0, 64, 24, Green);
    DrawSprite(0, 24, 32, 48, Blue);
    DrawSprite(32, 24, 64, 48, White);
    renderSystem->PopClipPolygon();
    EXPECT_EQ(device->drawCalls - drawsBeforeSprites, 2u) << "the four sprites, then the popped polygon";
    // Clipped to the outer polygon and the rectangle only.
    renderSystem->DrawFilledRect(Rect(0, 36, 64, 48), HardwareColor(0xFFFFFFFFu));
    renderSystem->PopClipPolygon();
    renderSystem->SetClipRect(IntRect());
    renderSystem->EndFrame();

    ExpectImage(
        [](int x, int y) -> std::uint32_t
        {
            if (x < 8 || x >= 56 || y < 8 || y >= 40)
                return Black;
            if (y >= 36)
                return White;
            if (x >= 32)
                return Black;
            return y < 24 ? Red : Blue;
        });
}

TEST_F(RenderSystemDrawingTest, PoppingEveryPolygonLeavesTheStencilClearEverywhere)
{
    const Polygon triangle = MakePolygon({{0, 0}, {64, 0}, {0, 48}});
    const Polygon box = MakeRectangle(16, 12, 48, 36);
    BeginFrame();
    renderSystem->PushClipPolygon(triangle);
    renderSystem->PushClipPolygon(box);
    FillScreen(Red);
    renderSystem->PopClipPolygon();
    // Back to the triangle alone.
    renderSystem->DrawFilledRect(Rect(0, 0, 8, 8), HardwareColor(0xFF00FF00u));
    renderSystem->DrawFilledRect(Rect(56, 40, 64, 48), HardwareColor(0xFF00FF00u));
    renderSystem->PopClipPolygon();
    EXPECT_EQ(renderSystem->GetClipDepth(), 0u);
    // Stencil off: the whole bottom row is drawn.
    renderSystem->DrawFilledRect(Rect(0, 46, 64, 48), HardwareColor(0xFF0000FFu));
    // A new polygon clips exactly to itself: no count was left behind.
    renderSystem->PushClipPolygon(MakeRectangle(40, 0, 64, 8));
    FillScreen(White);
    renderSystem->PopClipPolygon();
    renderSystem->EndFrame();

    const Pixels pixels = ReadBackBuffer(*device);
    EXPECT_TRUE(RgbNear(pixels.Rgb(20, 16), Red)) << "inside both";
    EXPECT_TRUE(RgbNear(pixels.Rgb(44, 30), Black)) << "inside the box, outside the triangle";
    EXPECT_TRUE(RgbNear(pixels.Rgb(8, 30), Black)) << "inside the triangle, outside the box";
    EXPECT_TRUE(RgbNear(pixels.Rgb(3, 3), Green)) << "inside the triangle after the first pop";
    EXPECT_TRUE(RgbNear(pixels.Rgb(60, 44), Black)) << "outside the triangle after the first pop";
    for (int x : {0, 31, 63})
        EXPECT_TRUE(RgbNear(pixels.Rgb(x, 47), Blue)) << x;
    EXPECT_TRUE(RgbNear(pixels.Rgb(50, 4), White));
    EXPECT_TRUE(RgbNear(pixels.Rgb(30, 4), Black)) << "the triangle's old count is gone";
}

TEST_F(RenderSystemDrawingTest, DrawHelpersPutTheirShapesOnTheirPixels)
{
    const Vector line[2] = {{4, 2.5f}, {60, 2.5f}};
    const Vector outline[4] = {{8.5f, 10.5f}, {30.5f, 10.5f}, {30.5f, 30.5f}, {8.5f, 30.5f}};
    const Vector quadOutline[5] = {
        {36.5f, 10.5f}, {58.5f, 10.5f}, {58.5f, 30.5f}, {36.5f, 30.5f}, {36.5f, 10.5f}};
    const Vector triangle[3] = {{36, 34}, {60, 34}, {36, 46}};
    BeginFrame();
    renderSystem->DrawLine(line, HardwareColor(0xFFFF0000u));
    renderSystem->DrawSegment({4, 5.5f}, {60, 5.5f}, HardwareColor(0xFFFF0000u));
    renderSystem->DrawPolygonOutline(outline, 4, HardwareColor(0xFF00FF00u));
    renderSystem->DrawQuadOutline(quadOutline, HardwareColor(0xFF00FF00u));
    renderSystem->DrawFilledRect(Rect(8, 34, 30, 46), HardwareColor(0xFF0000FFu));
    renderSystem->DrawFilledPolygon(triangle, 3, HardwareColor(0xFFFFFFFFu));
    renderSystem->EndFrame();

    const Pixels pixels = ReadBackBuffer(*device);
    const struct
    {
        int x, y;
        std::uint32_t expected;
        const char* what;
    } samples[] = {
        {10, 2, Red, "line"},
        {50, 2, Red, "line"},
        {30, 3, Black, "below the line"},
        {30, 5, Red, "segment"},
        {19, 10, Green, "outline top"},
        {19, 30, Green, "outline bottom"},
        {8, 20, Green, "outline left"},
        {30, 20, Green, "outline right, closing edge"},
        {19, 20, Black, "inside the outline"},
        {47, 10, Green, "quad outline"},
        {36, 20, Green, "quad outline"},
        {47, 20, Black, "inside the quad outline"},
        {8, 34, Blue, "filled corner"},
        {29, 45, Blue, "filled corner"},
        {30, 40, Black, "right of the rectangle"},
        {40, 36, White, "triangle"},
        {58, 44, Black, "outside the triangle"},
    };
    for (const auto& sample : samples)
        EXPECT_TRUE(RgbNear(pixels.Rgb(sample.x, sample.y), sample.expected))
            << sample.what << " at (" << sample.x << ", " << sample.y << ")";
}

// Frames drawn after each change of mode, read back from the device's render target: a 1024 x 768
// design in windows of other sizes and in full screen, Stretch layout. Each frame is cleared to a
// colour of its own and gets a green square in its top-left design quarter. The window starts
// smaller than the later modes: under the offscreen driver its surface keeps that first size.
TEST(RenderSystemModeChange, EveryModeDrawsItsFramesAndReadsThemBack)
{
    LogCapture log;
    Kavo::Storage storage;
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
    auto owned = std::make_unique<Kavo::RenderDeviceDX9>(storage);
    Kavo::RenderDeviceDX9* device = owned.get();
    Kavo::RenderSystem renderSystem(IntegerVector(1024, 768), std::move(owned));
    ASSERT_TRUE(renderSystem.Create(Kavo::VideoMode(200, 150), false, Kavo::ViewportLayout::Stretch));
    const struct
    {
        int width, height;
        bool fullScreen;
        std::uint32_t background;
    } modes[] = {
        {200, 150, false, 0x000080}, {1024, 768, false, 0x800000}, {128, 96, false, 0x008080},
        {128, 96, true, 0x808000},   {1024, 768, false, 0x800080},
    };
    for (const auto& mode : modes)
    {
        SCOPED_TRACE(std::to_string(mode.width) + "x" + std::to_string(mode.height) +
                     (mode.fullScreen ? " full screen" : " windowed"));
        renderSystem.SetVideoMode(Kavo::VideoMode(mode.width, mode.height), mode.fullScreen,
                                  Kavo::ViewportLayout::Stretch, false);
        const IntRect viewport = renderSystem.GetViewport();
        renderSystem.SetViewMatrix(Kavo::Matrix::CreateScale(renderSystem.GetViewportScale()));
        renderSystem.SetProjectionMatrix(Kavo::Matrix::CreateOrthographic(Vector(viewport.size)));
        ASSERT_TRUE(renderSystem.CheckDevice());
        renderSystem.BeginFrame();
        renderSystem.Clear(HardwareColor(0xFF000000u | mode.background), 1.0f);
        renderSystem.DrawFilledRect(Rect(0, 0, 512, 384), HardwareColor(0xFF00FF00u));
        renderSystem.EndFrame();

        const Pixels pixels = ReadBackBuffer(*device);
        const IntegerVector size = viewport.size;
        ASSERT_EQ(pixels.width, unsigned(renderSystem.GetCurrentVideoMode().width));
        ASSERT_EQ(pixels.height, unsigned(renderSystem.GetCurrentVideoMode().height));
        EXPECT_TRUE(RgbNear(pixels.Rgb(1, 1), Green));
        EXPECT_TRUE(RgbNear(pixels.Rgb(size.x / 2 - 2, size.y / 2 - 2), Green));
        EXPECT_TRUE(RgbNear(pixels.Rgb(size.x / 2 + 1, size.y / 2 + 1), mode.background));
        EXPECT_TRUE(RgbNear(pixels.Rgb(size.x - 1, size.y - 1), mode.background));
        renderSystem.Present();
    }
}

// The Direct3D 9 device on a display whose only mode is the given screen.
class ScreenDevice : public Kavo::RenderDeviceDX9
{
public:
    ScreenDevice(const Kavo::Storage& storage, const IntegerVector& screen)
        : RenderDeviceDX9(storage), screen(screen)
    {
    }
    void GetDisplayModes(std::vector<IntegerVector>& modes) override { modes = {screen}; }
    IntegerVector GetDesktopResolution() override { return screen; }

private:
    IntegerVector screen;
};

// Fill in full screen on screens of four shapes, read back: the 160 x 120 design is widened to the
// screen's shape, the viewport is the whole screen, and a scene drawn over its current design area
// (a red band 4 units wide along the edges, green inside, a blue square on the design's own
// bottom-right corner) covers every pixel, each edge band on its screen edge; shapes in the widened
// part count as on screen.
TEST(RenderSystemFill, TheWidenedDesignAreaCoversScreensOfEveryShape)
{
    LogCapture log;
    Kavo::Storage storage;
    storage.Mount(KAVO_FRAMEWORK_DATA, true);
    const struct
    {
        IntegerVector screen;
        IntegerVector currentDesign;
    } cases[] = {
        {{320, 240}, {160, 120}}, // 4:3, as the design
        {{320, 256}, {160, 128}}, // 5:4: taller, trunc(160 / 1.25 + 0.5)
        {{384, 216}, {213, 120}}, // 16:9: wider, trunc(120 * 1.7778 + 0.5)
        {{320, 200}, {192, 120}}, // 16:10: wider, trunc(120 * 1.6 + 0.5)
    };
    for (const auto& test : cases)
    {
        const IntegerVector screen = test.screen;
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        auto owned = std::make_unique<ScreenDevice>(storage, screen);
        ScreenDevice* device = owned.get();
        Kavo::RenderSystem renderSystem(IntegerVector(160, 120), std::move(owned));
        ASSERT_TRUE(renderSystem.Create(Kavo::VideoMode(160, 120), true, Kavo::ViewportLayout::Fill));
        ASSERT_EQ(renderSystem.GetCurrentVideoMode(), Kavo::VideoMode(screen.x, screen.y));
        const IntegerVector area = renderSystem.GetCurrentDesignSize();
        EXPECT_EQ(test.currentDesign, area);
        EXPECT_EQ(IntRect(0, 0, screen.x, screen.y), renderSystem.GetViewport());

        const Vector offset = renderSystem.GetPixelCenterOffset();
        renderSystem.SetViewMatrix(Kavo::Matrix::CreateScale(renderSystem.GetViewportScale()));
        renderSystem.SetProjectionMatrix(Kavo::Matrix::CreateTranslation(Vector(offset.x, -offset.y)) *
                                         Kavo::Matrix::CreateOrthographic(Vector(screen)));
        ASSERT_TRUE(renderSystem.CheckDevice());
        renderSystem.BeginFrame();
        renderSystem.DrawFilledRect(Rect(0, 0, float(area.x), float(area.y)), HardwareColor(0xFF000000u | Red));
        renderSystem.DrawFilledRect(Rect(4, 4, area.x - 4.0f, area.y - 4.0f), HardwareColor(0xFF000000u | Green));
        renderSystem.DrawFilledRect(Rect(140, 100, 160, 120), HardwareColor(0xFF000000u | Blue));
        renderSystem.EndFrame();
        const Pixels pixels = ReadBackBuffer(*device);
        ASSERT_EQ(pixels.width, unsigned(screen.x));
        ASSERT_EQ(pixels.height, unsigned(screen.y));

        const Vector scale(screen.x / float(area.x), screen.y / float(area.y));
        int black = 0;
        for (int y = 0; y < screen.y; ++y)
            for (int x = 0; x < screen.x; ++x)
                if (RgbNear(pixels.Rgb(x, y), Black) && ++black <= 5)
                    ADD_FAILURE() << "black pixel (" << x << ", " << y << ")";
        EXPECT_EQ(0, black);
        const int middleX = screen.x / 2, middleY = screen.y / 2;
        EXPECT_TRUE(RgbNear(pixels.Rgb(middleX, 0), Red)) << "top band";
        EXPECT_TRUE(RgbNear(pixels.Rgb(middleX, screen.y - 1), Red)) << "bottom band";
        EXPECT_TRUE(RgbNear(pixels.Rgb(0, middleY), Red)) << "left band";
        EXPECT_TRUE(RgbNear(pixels.Rgb(screen.x - 1, middleY), Red)) << "right band";
        EXPECT_TRUE(RgbNear(pixels.Rgb(middleX, middleY), Green));
        // The design keeps its place at the top left, its shape kept: a design unit is as wide as high.
        EXPECT_NEAR(scale.x, scale.y, 0.02f);
        EXPECT_TRUE(RgbNear(pixels.Rgb(int(150 * scale.x), int(110 * scale.y)), Blue)) << "the design's corner";
        renderSystem.Present();

        // What lies in the widened part is on screen; what lies beyond the area is not (scene units).
        Kavo::RenderSystem* const previous = Kavo::GetTextureServices().renderSystem;
        Kavo::GetTextureServices().renderSystem = &renderSystem;
        const Vector widened[] = {{2 * area.x - 2.0f, 2 * area.y - 2.0f}, {2 * area.x - 1.0f, 2 * area.y - 1.0f}};
        const Vector beyond[] = {{2 * area.x + 1.0f, 10}, {2 * area.x + 4.0f, 20}};
        EXPECT_TRUE(Kavo::IsOnScreen(widened, 2));
        EXPECT_FALSE(Kavo::IsOnScreen(beyond, 2));
        Kavo::GetTextureServices().renderSystem = previous;
    }
}

} // namespace
} // namespace KavoTest
