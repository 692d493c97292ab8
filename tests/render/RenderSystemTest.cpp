// The render system against a device that records what it is told: video modes, the frame bracket,
// batching and render-state caches. Pixels are checked in RenderSystemDrawingTest.

#include "Kavo/render/RenderSystem.h"
#include "Kavo/application/Window.h"
#include "Kavo/render/RenderDevice.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/Shader.h"
#include "Kavo/render/ShaderParameter.h"
#include "Kavo/render/VertexBuffer.h"
#include "tests/application/LuaTestSupport.h"
#include "tests/render/FakeRenderDevice.h"
#include "tests/support/LogCapture.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Kavo
{
namespace
{

// A window without a frame: client and window rectangles are the same.
class RecordingWindow : public Window
{
public:
    using Window::Window;

    // Both setters end here, so after either one GetClientRect and GetRect give the same
    // rectangle, and a test can compare it without allowing for borders.
    void SetRect(const IntRect& rect) override { windowRect = clientRect = rect; }
    void SetClientRect(const IntRect& rect) override { SetRect(rect); }
    void SetVisible(bool value) override { visible = value; }
    void SetFullScreen(bool value) override { fullScreen = value; }
    void SetBordered(bool value) override { bordered = value; }
    void SetTitle(const std::wstring& value) override { title = value; }
    IntRect WindowToClientRect(const IntRect& rect) const override { return rect; }
    IntRect ClientToWindowRect(const IntRect& rect) const override { return rect; }
};

// Keeps the batched geometry in ordinary vectors that RecordingDevice::DrawVertexBuffer can copy.
// The inherited usedVertexBytes and usedIndexBytes must grow in step with the vectors, because the
// primitive count of a recorded draw is worked out from them.
class RecordingVertexBuffer : public VertexBuffer
{
public:
    using VertexBuffer::VertexBuffer;

    void OnDeviceLost(RenderDevice&) override {}
    void OnDeviceReset(RenderDevice&) override {}

    std::vector<unsigned char> vertices;
    std::vector<std::uint16_t> indices;

protected:
    // Starts an empty run: the byte counts and both vectors go back to zero together. Whatever the
    // buffer held is lost here, which is why the device copies it at each draw.
    void Lock() override
    {
        usedVertexBytes = usedIndexBytes = 0;
        vertices.clear();
        indices.clear();
    }

    // Adds one batch behind those already in the buffer. Batches number their vertices from 0, so
    // the indices have to be moved to where the batch's vertices end up.
    void Append(const GeometryBatch& batch) override
    {
        // Taken before usedVertexBytes grows, so it is the number of vertices already stored. For
        // a second quad it is 4, and its indices 0 1 2 0 2 3 become 4 5 6 4 6 7.
        const auto base = static_cast<std::uint16_t>(descriptor.GetVertexCount(usedVertexBytes));
        if (descriptor.indexed)
        {
            // Only the indices from here on are shifted below; the earlier ones already point at
            // their final vertices. Index bytes are halved because an index is 16 bits wide.
            const std::size_t first = indices.size();
            indices.resize(first + batch.GetIndexBytes() / 2);
            std::memcpy(&indices[first], batch.GetIndexData(), batch.GetIndexBytes());
            for (std::size_t i = first; i < indices.size(); ++i)
                indices[i] += base;
            usedIndexBytes += batch.GetIndexBytes();
        }
        vertices.insert(vertices.end(), batch.GetVertexData(),
                        batch.GetVertexData() + batch.GetVertexBytes());
        usedVertexBytes += batch.GetVertexBytes();
    }

    void Unlock() override {}
};

// A copy of what the buffer held at the moment of one draw call. It has to be a copy, since the
// same vertex buffer is emptied and refilled for later draws.
struct RecordedDraw
{
    PrimitiveDescriptor descriptor;
    unsigned primitiveCount;
    std::vector<std::uint16_t> indices;
    std::vector<VertexPosColor> colorVertices; // PosColor draws only
};

// A shader that accepts everything and does nothing. The batching test needs it only as an address
// that differs from no shader. It is not KavoTest::FakeShader, which the test of a deleted shader
// uses.
class FakeShader : public Shader
{
public:
    bool Compile(ShaderKind::Type, const std::string&, const std::string&) override { return true; }
    void SetParameters(std::initializer_list<const char*>) override {}
    void SetMatrix(int, const float[16]) override {}
    void SetVector2(int, float, float) override {}
    void SetInt(int, int) override {}
    void Apply() override {}
    void BindAttributes(std::initializer_list<const char*>) override {}
};

// A texture without pixels, whose Upload reports failure. The tests use it only for its address,
// to see when the render system regards a texture as changed.
class FakeTexture : public RenderTexture
{
public:
    FakeTexture() : RenderTexture(IntegerVector(4, 4), RGBA32, 32, false) {}
    bool Upload(const IntegerVector&, int, unsigned, const void*, unsigned, const void*) override
    {
        return false;
    }
};

// Records state changes as text in call order, and every draw.
class RecordingDevice : public RenderDevice
{
public:
    // The display facts below are defaults that a test replaces through the fixture's configure
    // function, before the render system is constructed. The work area is 40 pixels lower than the
    // desktop.
    std::vector<IntegerVector> modes{{800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}};
    IntegerVector desktop{1920, 1080};
    IntRect workArea{0, 0, 1920, 1040};
    bool initSucceeds = true;

    // One text per recorded call, in call order. Tests compare the whole list, so recording one
    // more kind of call here changes what those tests see.
    std::vector<std::string> calls;
    std::vector<RecordedDraw> draws;
    Matrix viewProjection;
    // The last rectangle set, kept as a value so that a test can check the final state without
    // depending on the calls around it.
    IntRect scissorRect;
    unsigned resets = 0;

    bool Called(const std::string& call) const
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // What the device does when a shader is deleted.
    void ShaderDeleted(Shader* shader) { ForgetShader(shader); }

    void GetDisplayModes(std::vector<IntegerVector>& list) override { list = modes; }
    IntegerVector GetDesktopResolution() override { return desktop; }
    IntRect GetWorkArea() override { return workArea; }
    Vector GetPixelCenterOffset() override { return Vector(); }
    bool IsWindowedAllowed() override { return true; }
    Window* CreateWindow(const IntRect& rect) override { return new RecordingWindow(rect); }
    // Only a successful start goes on to the base class's OnDeviceReset. The text is recorded in
    // both cases, so a failed attempt still shows in the calls.
    bool Init(const VideoMode& mode, bool fullScreen, bool) override
    {
        Record("Init " + Size(mode) + (fullScreen ? " full screen" : " windowed"));
        if (initSucceeds)
            OnDeviceReset();
        return initSucceeds;
    }
    // Takes the device through lost and then reset, in that order, as one step. The full-screen
    // and vsync flags are not recorded; tests read those from the render system.
    void Reset(const VideoMode& mode, bool, bool) override
    {
        ++resets;
        Record("Reset " + Size(mode));
        OnDeviceLost();
        OnDeviceReset();
    }

    void SetViewport(const IntRect& r) override { Record("SetViewport " + Rect(r)); }
    void SetScissorEnabled(bool enabled) override
    {
        Record(std::string("SetScissorEnabled ") + Bool(enabled));
    }
    void SetScissorRect(const IntRect& r) override
    {
        scissorRect = r;
        Record("SetScissorRect " + Rect(r));
    }
    // Stored but not recorded, so matrix updates do not appear in the exact call lists that the
    // frame and clipping tests compare.
    void SetViewProjection(const Matrix& matrix) override { viewProjection = matrix; }
    void SetTexture(int stage, RenderTexture*) override { Record("SetTexture " + std::to_string(stage)); }
    void SetRenderTarget(RenderTarget*) override {}
    void SetAlphaBlendEnabled(bool enabled) override
    {
        Record(std::string("SetAlphaBlendEnabled ") + Bool(enabled));
    }
    void SetBlendFunc(BlendFactor::Type source, BlendFactor::Type destination) override
    {
        Record("SetBlendFunc " + std::to_string(source) + " " + std::to_string(destination));
    }
    // Only the red flag is recorded; the text says nothing about green, blue and alpha.
    void SetColorWriteMask(bool red, bool, bool, bool) override
    {
        Record(std::string("SetColorWriteMask ") + Bool(red));
    }
    void SetStencilEnabled(bool enabled) override
    {
        Record(std::string("SetStencilEnabled ") + Bool(enabled));
    }
    void SetStencilFunc(CompareFunction::Type function, unsigned reference, unsigned mask) override
    {
        Record("SetStencilFunc " + std::to_string(function) + " " + std::to_string(reference) + " " +
               std::to_string(mask));
    }
    void SetStencilOps(StencilOperation::Type fail, StencilOperation::Type depthFail,
                       StencilOperation::Type pass) override
    {
        Record("SetStencilOps " + std::to_string(fail) + " " + std::to_string(depthFail) + " " +
               std::to_string(pass));
    }

    bool CheckDevice() override { return true; }
    void Clear(unsigned flags, unsigned color, float depth, unsigned) override
    {
        // The longest text is about 40 characters: 6 for the name and space, 10 for the flags, 10
        // for the colour, up to 12 for the depth and two spaces, so 64 is enough. %g prints a
        // depth of 1.0 as plain 1, as the expected texts have it.
        char text[64];
        std::snprintf(text, sizeof text, "Clear %u 0x%08X %g", flags, color, depth);
        Record(text);
    }
    void BeginScene() override { Record("BeginScene"); }
    void EndScene() override { Record("EndScene"); }
    void Present() override { Record("Present"); }
    // Copies the buffer's contents into a RecordedDraw. The copy is made before Record, so draws
    // and the "Draw" texts in calls stay in the same order and number.
    void DrawVertexBuffer(VertexBuffer* buffer) override
    {
        // The cast holds because CreateVertexBuffer below makes no other kind of buffer.
        auto& recording = static_cast<RecordingVertexBuffer&>(*buffer);
        // The primitive count comes from the descriptor and the used bytes. Two indexed quads use
        // 12 indices, or 24 bytes, which makes 4 triangles.
        RecordedDraw draw{buffer->GetDescriptor(),
                          buffer->GetDescriptor().GetPrimitiveCount(buffer->GetUsedVertexBytes(),
                                                                    buffer->GetUsedIndexBytes()),
                          recording.indices,
                          {}};
        // Other vertex formats have another size and layout, so their bytes must not be read as
        // VertexPosColor; colorVertices stays empty for them. At 12 bytes a vertex, the 48 bytes
        // of a filled rectangle give 4 vertices.
        if (draw.descriptor.format == VertexFormat::PosColor)
        {
            draw.colorVertices.resize(recording.vertices.size() / sizeof(VertexPosColor));
            std::memcpy(draw.colorVertices.data(), recording.vertices.data(), recording.vertices.size());
        }
        draws.push_back(draw);
        Record("Draw");
    }
    void DrawGeometry(const GeometryBatch&) override {}

    // The two sizes are recorded because the tests of a full buffer rest on them: 65536 vertex
    // bytes and 8192 index bytes.
    VertexBuffer* CreateVertexBuffer(unsigned vertexBytes, unsigned indexBytes) override
    {
        Record("CreateVertexBuffer " + std::to_string(vertexBytes) + " " + std::to_string(indexBytes));
        return new RecordingVertexBuffer(*this, vertexBytes, indexBytes);
    }
    RenderTexture* CreateTexture(const IntegerVector&, int, unsigned, bool) override
    {
        return new FakeTexture;
    }
    RenderTarget* CreateRenderTarget(const IntegerVector&, bool) override { return nullptr; }
    Shader* LoadShader(const std::string&, ShaderKind::Type) override { return nullptr; }

protected:
    void OnLost() override {}
    void OnReset() override {}
    // Records that a shader was set but not which one. Tests that care about the shader ask
    // GetUserShader instead.
    void SetShader(Shader*) override { Record("SetShader"); }

private:
    void Record(const std::string& call) { calls.push_back(call); }
    static const char* Bool(bool value) { return value ? "on" : "off"; }
    static std::string Size(const VideoMode& mode)
    {
        return std::to_string(mode.width) + "x" + std::to_string(mode.height);
    }
    static std::string Rect(const IntRect& r)
    {
        return std::to_string(r.position.x) + "," + std::to_string(r.position.y) + " " +
               std::to_string(r.size.x) + "x" + std::to_string(r.size.y);
    }
};

// The order is configure, Make, Create. A test that needs other display facts or another design
// size assigns configure or calls Make first; otherwise Create does it with the defaults. The
// render system is a member and so outlives a test's local textures and shaders, which is why
// tests that hand it such objects reset it before they return.
class RenderSystemTest : public ::testing::Test
{
protected:
    // A windowed render system with design 400x300 in an 800x600 window.
    void Make(const IntegerVector& design = {400, 300})
    {
        // The raw pointer is taken before the move, after which owned is empty. configure runs
        // before the constructor of RenderSystem, so the constructor already finds the changed
        // display facts.
        auto owned = std::make_unique<RecordingDevice>();
        device = owned.get();
        configure(*device);
        renderSystem = std::make_unique<RenderSystem>(design, std::move(owned));
    }

    void Create(const VideoMode& mode = {800, 600}, bool fullScreen = false,
                ViewportLayout::Type layout = ViewportLayout::Stretch)
    {
        // Makes a system only if there is none. A test can therefore call Make with its own design
        // size first, or reset renderSystem and have the next Create start afresh.
        if (!renderSystem)
            Make();
        // ASSERT_TRUE returns from the function it stands in, so this helper must return void.
        ASSERT_TRUE(renderSystem->Create(mode, fullScreen, layout));
        // Drops the set-up calls, so the lists that tests compare begin with their own first
        // action.
        device->calls.clear();
    }

    static VertexPosColorTex Corner(float x, float y)
    {
        return VertexPosColorTex(Vector(x, y), HardwareColor(), Vector());
    }

    // Draws a unit square with its left edge at x and passes on whether the render system accepted
    // it. The corners go round the square, as the index order 0 1 2 0 2 3 requires.
    bool DrawQuadAt(float x)
    {
        const VertexPosColorTex quad[4] = {Corner(x, 0), Corner(x + 1, 0), Corner(x + 1, 1), Corner(x, 1)};
        return renderSystem->DrawTexturedQuad(quad);
    }

    // Does nothing by default, but is never empty: calling an empty std::function would throw in
    // Make.
    std::function<void(RecordingDevice&)> configure = [](RecordingDevice&) {};
    // Points into renderSystem, which owns the device. It is no longer valid once renderSystem is
    // reset, until the next Make sets it again.
    RecordingDevice* device = nullptr;
    std::unique_ptr<RenderSystem> renderSystem;
};

// ---- Set-up and video modes ----

TEST_F(RenderSystemTest, CreateFitsTheWindowIntoTheWorkAreaAndMakesTheBatchBuffer)
{
    configure = [](RecordingDevice& d) { d.workArea = IntRect(0, 0, 1600, 860); };
    Make({1000, 500});
    ASSERT_TRUE(renderSystem->Create({2000, 1000}, false, ViewportLayout::Fit));
    // The requested 2000x1000 is limited by the width: 1600 / 2000 = 0.8 gives 1600x800. The
    // remaining 60 pixels of height are split evenly, so the window starts at y = 30.
    EXPECT_EQ(renderSystem->GetWindow()->GetClientRect(), IntRect(0, 30, 1600, 800));
    EXPECT_TRUE(renderSystem->GetWindow()->IsVisible());
    EXPECT_TRUE(renderSystem->GetWindow()->IsBordered());
    // The current mode is the size the window really got, while the desired mode keeps the
    // request. The scale follows the current one: 1600 / 1000 and 800 / 500 are both 1.6.
    EXPECT_EQ(renderSystem->GetCurrentVideoMode(), VideoMode(1600, 800));
    EXPECT_EQ(renderSystem->GetDesiredVideoMode(), VideoMode(2000, 1000));
    EXPECT_EQ(renderSystem->GetViewport(), IntRect(0, 0, 1600, 800));
    EXPECT_EQ(renderSystem->GetViewportScale(), Vector(1.6f, 1.6f));
    // The complete list fixes the order too: the device is started first, and the batch buffer is
    // created only once the device is running.
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"Init 1600x800 windowed", "SetScissorEnabled off",
                                        "SetViewport 0,0 1600x800", "CreateVertexBuffer 65536 8192"}));
}

TEST_F(RenderSystemTest, FullScreenTakesTheChosenModeAndTheLayoutsDesignSize)
{
    Make({1024, 768});
    ASSERT_TRUE(renderSystem->Create({800, 600}, true, ViewportLayout::Fill));
    // The native 1920x1080 is wide: full screen always uses it.
    EXPECT_TRUE(device->Called("Init 1920x1080 full screen"));
    EXPECT_EQ(renderSystem->GetWindow()->GetRect(), IntRect(0, 0, 1920, 1080));
    EXPECT_FALSE(renderSystem->GetWindow()->IsBordered());
    // Fill keeps the design height of 768 and widens the design to 16:9: 768 * 1920 / 1080 =
    // 1365.33, cut to 1365.
    EXPECT_EQ(renderSystem->GetCurrentDesignSize(), IntegerVector(1365, 768));
    EXPECT_EQ(renderSystem->GetViewport(), IntRect(0, 0, 1920, 1080));
}

TEST_F(RenderSystemTest, AFailingDeviceFailsCreate)
{
    configure = [](RecordingDevice& d) { d.initSucceeds = false; };
    Make();
    EXPECT_FALSE(renderSystem->Create({800, 600}, false, ViewportLayout::Stretch));
    // The buffer comes after a successful Init, so a failed start must not reach this call.
    EXPECT_FALSE(device->Called("CreateVertexBuffer 65536 8192"));
    // Without a batch buffer drawing is refused, not a crash.
    EXPECT_FALSE(DrawQuadAt(0));
}

TEST_F(RenderSystemTest, MissingDisplayFactsAndBadModesFallBackToUsableSizes)
{
    // The sizes fall back in steps. An unusable request becomes the design size, 400x300. Full
    // screen without usable modes takes the desktop size, and without a desktop the design size as
    // well. A windowed 800x600 is kept when the work area is empty, because an empty area sets no
    // limit.
    const struct
    {
        const char* name;
        std::vector<IntegerVector> modes;
        IntegerVector desktop;
        IntRect workArea;
        VideoMode requested;
        bool fullScreen;
        VideoMode expectedMode;
        // A part of the message is enough; it is looked up anywhere in the log of the whole case.
        const char* expectedLog;
    } cases[] = {
        // A headless driver: one 0x0 mode, no desktop, no work area.
        {"headless full screen",
         {{0, 0}},
         {0, 0},
         {},
         {800, 600},
         true,
         {400, 300},
         "No usable display mode"},
        {"headless windowed", {{0, 0}}, {0, 0}, {}, {800, 600}, false, {800, 600}, "No usable display mode"},
        {"no modes, desktop known",
         {},
         {1280, 720},
         {0, 0, 1280, 720},
         {800, 600},
         true,
         {1280, 720},
         "taking 1280x720 as the native mode"},
        // No mode of the native aspect ratio: the native size itself.
        // No mode of the desktop's aspect ratio: the desktop size itself.
        {"no modes, 4:3 desktop",
         {},
         {1024, 768},
         {0, 0, 1024, 768},
         {800, 600},
         true,
         {1024, 768},
         "No display mode for 800x600 in full screen; using 1024x768"},
        {"zero mode from a script",
         {{1024, 768}},
         {1024, 768},
         {0, 0, 1024, 768},
         {0, 0},
         false,
         {400, 300},
         "Video mode 0x0 is not usable; using 400x300"},
        {"negative mode from a script",
         {{1024, 768}},
         {1024, 768},
         {0, 0, 1024, 768},
         {-640, 480},
         true,
         {1024, 768},
         "Video mode -640x480 is not usable"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Opened before Make, so messages from construction, from Create and from SetVideoMode are
        // all captured.
        KavoTest::LogCapture log;
        // The case is captured by reference. Make calls the function within the same pass of the
        // loop, while that case is still there.
        configure = [&c](RecordingDevice& d)
        {
            d.modes = c.modes;
            d.desktop = c.desktop;
            d.workArea = c.workArea;
        };
        Make();
        // Starts from a mode that no case expects, so that SetVideoMode has something to change.
        // With unchanged values it would do nothing and the result would prove little.
        ASSERT_TRUE(renderSystem->Create({640, 480}, false, ViewportLayout::Fit));
        renderSystem->SetVideoMode(c.requested, c.fullScreen, ViewportLayout::Fit, false);
        EXPECT_EQ(renderSystem->GetCurrentVideoMode(), c.expectedMode);
        EXPECT_TRUE(log.Contains(c.expectedLog));
        // A zero size that slipped through would show up here: as a divisor it gives infinity or
        // NaN, as a dividend a scale of 0.
        for (float scale : {renderSystem->GetViewportScale().x, renderSystem->GetViewportScale().y})
            EXPECT_TRUE(std::isfinite(scale) && scale > 0);
        // The corner of the viewport must map to the design origin even when there are bars. For
        // 1280x720 the 4:3 design covers 960x720, so the corner lies at x = 160.
        EXPECT_EQ(renderSystem->WindowToDesignPosition(Vector(renderSystem->GetViewport().position)),
                  Vector(0, 0));
    }
}

TEST_F(RenderSystemTest, SetVideoModeResetsTheDeviceAndTellsListenersInOrder)
{
    Create({800, 600}, false, ViewportLayout::Stretch);
    std::vector<std::string> heard;
    // Listeners are held by shared pointer, and the same pointer serves to remove them again.
    auto first = boost::make_shared<RenderSystem::VideoModeListener>(
        [&](const VideoMode& mode, bool fullScreen, ViewportLayout::Type layout, bool vsync,
            const IntegerVector& oldDesign)
        {
            heard.push_back("first " + std::to_string(mode.width) + " " + std::to_string(fullScreen) + " " +
                            std::to_string(layout) + " " + std::to_string(vsync) + " " +
                            std::to_string(oldDesign.x));
        });
    auto second = boost::make_shared<RenderSystem::VideoModeListener>(
        [&](const VideoMode&, bool, ViewportLayout::Type, bool, const IntegerVector&)
        { heard.push_back("second"); });
    renderSystem->AddVideoModeListener(first);
    renderSystem->AddVideoModeListener(second);
    // Removing a listener that was never added must leave the two real ones in place.
    renderSystem->RemoveVideoModeListener(boost::make_shared<RenderSystem::VideoModeListener>());

    renderSystem->SetVideoMode({1024, 768}, true, ViewportLayout::Fill, true);
    // The listener hears the requested width 1024, although full screen runs at the native
    // 1920x1080. The last number is the design width before the change, 400; Fill has by then
    // widened the design to 533.
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1024 1 1 1 400", "second"}));
    EXPECT_EQ(device->resets, 1u);
    EXPECT_TRUE(renderSystem->IsFullscreen());
    EXPECT_TRUE(renderSystem->IsVSync());

    // The same values again change nothing.
    renderSystem->SetVideoMode({1024, 768}, true, ViewportLayout::Fill, true);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(device->resets, 1u);
}

TEST_F(RenderSystemTest, AListenerMayRemoveItselfWhileBeingTold)
{
    Create();
    std::vector<std::string> heard;
    // The pointer exists before the function is assigned, so that the function can name it and
    // remove itself. The local pointer also keeps the function alive while it is still running
    // after its removal.
    RenderSystem::VideoModeListenerPtr once = boost::make_shared<RenderSystem::VideoModeListener>();
    *once = [&](const VideoMode&, bool, ViewportLayout::Type, bool, const IntegerVector&)
    {
        heard.push_back("once");
        // Changes the list in the middle of the round. The listener behind it must still be told
        // in this round.
        renderSystem->RemoveVideoModeListener(once);
    };
    auto always = boost::make_shared<RenderSystem::VideoModeListener>(
        [&](const VideoMode&, bool, ViewportLayout::Type, bool, const IntegerVector&)
        { heard.push_back("always"); });
    renderSystem->AddVideoModeListener(once);
    renderSystem->AddVideoModeListener(always);

    renderSystem->SetVideoMode({1024, 768}, false, ViewportLayout::Stretch, false);
    renderSystem->SetVideoMode({800, 600}, false, ViewportLayout::Stretch, false);
    // The first change reaches both listeners, the second only the one that stayed.
    EXPECT_EQ(heard, (std::vector<std::string>{"once", "always", "always"}));
}

TEST_F(RenderSystemTest, WindowPositionsMapOntoTheFitViewport)
{
    // Modes and desktop are changed together so that the native size is 16:10, which gives Fit
    // bars on a 4:3 design.
    configure = [](RecordingDevice& d)
    {
        d.modes = {{1920, 1200}};
        d.desktop = {1920, 1200};
    };
    Make({1024, 768});
    Create({1920, 1200}, true, ViewportLayout::Fit);
    ASSERT_EQ(renderSystem->GetViewport(), IntRect(160, 0, 1600, 1200));
    // The scale is 1200 / 768 = 1.5625 and the left bar is 160 wide. The centre gives (960 - 160)
    // / 1.5625 = 512 and 600 / 1.5625 = 384. A point in the bar is not clamped: -160 / 1.5625 =
    // -102.4.
    EXPECT_EQ(renderSystem->WindowToDesignPosition({160, 0}), Vector(0, 0));
    EXPECT_EQ(renderSystem->WindowToDesignPosition({960, 600}), Vector(512, 384));
    EXPECT_EQ(renderSystem->WindowToDesignPosition({0, 1200}), Vector(-102.4f, 768));
}

// ---- Frames ----

TEST_F(RenderSystemTest, NestedFramesBeginAndEndOneSceneAndOnlyTheFirstFrameAfterAModeChangeClears)
{
    Create({800, 600}, false, ViewportLayout::Fit);
    renderSystem->BeginFrame();
    renderSystem->BeginFrame();
    renderSystem->EndFrame();
    renderSystem->EndFrame();
    renderSystem->BeginFrame();
    renderSystem->EndFrame();
    // The inner pair of calls leaves no trace, and the second frame has no Clear. Fit produces two
    // pairs of viewport and clear, where Stretch further down produces one. Both rectangles are
    // equal here because 400x300 has the aspect ratio of 800x600.
    EXPECT_EQ(device->calls, (std::vector<std::string>{"SetViewport 0,0 800x600", "Clear 1 0xFF000000 1",
                                                       "SetViewport 0,0 800x600", "Clear 1 0xFF000000 1",
                                                       "BeginScene", "EndScene", "BeginScene", "EndScene"}));
    device->calls.clear();
    renderSystem->SetVideoMode({1024, 768}, false, ViewportLayout::Stretch, false);
    // Removes the calls made by the mode change itself, so that only those of BeginFrame are
    // compared.
    device->calls.clear();
    renderSystem->BeginFrame();
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"SetViewport 0,0 1024x768", "Clear 1 0xFF000000 1", "BeginScene"}));
}

TEST_F(RenderSystemTest, AnEndWithoutItsBeginIsIgnoredAndLaterFramesStillDraw)
{
    Create();
    KavoTest::LogCapture log;
    // The extra end must not upset the count of open frames, or the BeginFrame below would not
    // open a scene and its quad would be lost.
    renderSystem->EndFrame();
    EXPECT_EQ(log.WarningCount(), 1u);
    EXPECT_FALSE(device->Called("EndScene"));
    renderSystem->BeginFrame();
    DrawQuadAt(0);
    renderSystem->EndFrame();
    EXPECT_TRUE(device->Called("Draw"));
    // EndScene comes last, so the pending quad was drawn while the scene was still open.
    EXPECT_EQ(device->calls.back(), "EndScene");
}

TEST_F(RenderSystemTest, TheDeviceGetsViewTimesProjection)
{
    Create();
    renderSystem->SetViewMatrix(Matrix::CreateScale({2, 3}));
    renderSystem->SetProjectionMatrix(Matrix::CreateTranslation({5, 7}));
    const Matrix& m = device->viewProjection;
    EXPECT_EQ(Vector(m.m[0][0], m.m[1][1]), Vector(2, 3));
    // The unchanged translation proves the order. Scaling first and then moving keeps (5, 7); the
    // product the other way round would scale the translation to (10, 21).
    EXPECT_EQ(Vector(m.m[2][0], m.m[2][1]), Vector(5, 7));
}

// ---- Batching ----

TEST_F(RenderSystemTest, ConsecutiveQuadsOfOneStateShareOneDrawCall)
{
    Create();
    renderSystem->BeginFrame();
    DrawQuadAt(0);
    DrawQuadAt(2);
    renderSystem->EndFrame();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].descriptor,
              PrimitiveDescriptor(PrimitiveType::TriangleList, VertexFormat::PosColorTex, true));
    // Two quads of two triangles each. The second half of the indices starts at 4 because the
    // buffer moves each batch behind the vertices already stored.
    EXPECT_EQ(device->draws[0].primitiveCount, 4u);
    EXPECT_EQ(device->draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(RenderSystemTest, EveryStateChangeBreaksTheBatchAndUnchangedStateDoesNot)
{
    FakeTexture textureA, textureB;
    FakeShader shader;
    const Vector square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const struct
    {
        const char* name;
        // Runs between two otherwise equal quads. The first four cases repeat a state that is
        // already set and must leave one draw; a real change splits the quads into two.
        std::function<void(RenderSystem&)> between;
        std::size_t expectedDraws;
    } cases[] = {
        {"same texture", [&](RenderSystem& r) { r.SetTexture(&textureA); }, 1},
        {"default blend", [](RenderSystem& r) { r.SetBlendFunc(BlendFactor::InvSrcAlpha); }, 1},
        {"blending already on", [](RenderSystem& r) { r.EnableAlphaBlend(); }, 1},
        {"no user shader", [](RenderSystem& r) { r.SetShader(nullptr); }, 1},
        {"other texture", [&](RenderSystem& r) { r.SetTexture(&textureB); }, 2},
        {"additive blend", [](RenderSystem& r) { r.SetBlendFunc(BlendFactor::One); }, 2},
        {"user shader", [&](RenderSystem& r) { r.SetShader(&shader); }, 2},
        {"clip rectangle", [](RenderSystem& r) { r.SetClipRect(IntRect(0, 0, 10, 10)); }, 2},
        {"view matrix", [](RenderSystem& r) { r.SetViewMatrix(Matrix()); }, 2},
        {"projection matrix", [](RenderSystem& r) { r.SetProjectionMatrix(Matrix()); }, 2},
        // A filled rectangle has another vertex format: three runs.
        {"filled rectangle", [](RenderSystem& r) { r.DrawFilledRect(Rect(0, 0, 1, 1), HardwareColor()); }, 3},
        // A strip is a draw call of its own.
        {"outline", [&](RenderSystem& r) { r.DrawPolygonOutline(square, 4, HardwareColor()); }, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh system, because a blend mode, shader or clip rectangle left from
        // the case before would change the count. Create then builds a new one.
        renderSystem.reset();
        Create();
        // Set before the frame, so that the case that sets textureA again really repeats the
        // current texture.
        renderSystem->SetTexture(&textureA);
        renderSystem->BeginFrame();
        DrawQuadAt(0);
        c.between(*renderSystem);
        DrawQuadAt(2);
        renderSystem->EndFrame();
        EXPECT_EQ(device->draws.size(), c.expectedDraws);
    }
    renderSystem.reset(); // before the texture and shader it points to
}

TEST_F(RenderSystemTest, StripsNeverMergeAndListsMergeUntilTheBufferIsFull)
{
    Create();
    const Vector triangle[3] = {{0, 0}, {4, 0}, {0, 4}};
    renderSystem->BeginFrame();
    // Two outlines with equal state still need a draw each, since joining two strips would add a
    // line from the end of one to the start of the other. The filled polygon is a list and makes
    // the third draw.
    renderSystem->DrawPolygonOutline(triangle, 3, HardwareColor());
    renderSystem->DrawPolygonOutline(triangle, 3, HardwareColor());
    renderSystem->DrawFilledPolygon(triangle, 3, HardwareColor());
    renderSystem->Flush();
    EXPECT_EQ(device->draws.size(), 3u);

    // 8192 index bytes hold 682 quads: the 683rd starts a second draw call.
    device->draws.clear();
    // A quad takes 6 indices, or 12 bytes. After 682 quads 8184 bytes are used, and the 8 that
    // remain cannot hold another.
    for (int i = 0; i < 683; ++i)
        DrawQuadAt(0);
    renderSystem->EndFrame();
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_EQ(device->draws[0].primitiveCount, 682u * 2);
    EXPECT_EQ(device->draws[1].primitiveCount, 2u);
}

TEST_F(RenderSystemTest, GeometryOutsideAFrameOrTooBigForTheBufferIsDropped)
{
    Create();
    DrawQuadAt(0);
    // Even an explicit flush finds nothing, so the quad was dropped at once and not kept for the
    // next frame.
    renderSystem->Flush();
    EXPECT_TRUE(device->draws.empty());

    // 6001 position-colour vertices (72012 bytes) exceed the 65536-byte buffer.
    const std::vector<Vector> points(6000, Vector(1, 1));
    renderSystem->BeginFrame();
    EXPECT_FALSE(renderSystem->DrawPolygonOutline(points.data(), 6000, HardwareColor()));
    // The refused outline must not block what follows: the quad is accepted, and it is the only
    // draw, with no part of the strip before it.
    EXPECT_TRUE(DrawQuadAt(0));
    renderSystem->EndFrame();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].descriptor.format, VertexFormat::PosColorTex);
}

TEST_F(RenderSystemTest, DrawHelpersBuildTheirShapes)
{
    Create();
    const HardwareColor red(0xFFFF0000u);
    const Vector triangle[3] = {{1, 2}, {3, 4}, {5, 6}};
    // The fifth point repeats the first because DrawQuadOutline draws the points as given.
    // DrawPolygonOutline closes the shape itself: the three points of the triangle come out as
    // four vertices.
    const Vector quad[5] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}};
    const Vector line[2] = {{1, 1}, {9, 9}};
    renderSystem->BeginFrame();
    renderSystem->DrawFilledRect(Rect(1, 2, 3, 4), red);
    renderSystem->DrawPolygonOutline(triangle, 3, red);
    renderSystem->DrawQuadOutline(quad, red);
    renderSystem->DrawLine(line, red);
    renderSystem->DrawSegment({2, 2}, {7, 7}, red);
    renderSystem->EndFrame();

    // Five shapes but four draws, because the line and the segment have the same state and are
    // both line lists, which may merge.
    ASSERT_EQ(device->draws.size(), 4u);
    // Works for position-colour draws only; for other formats colorVertices is empty.
    auto positions = [](const RecordedDraw& draw)
    {
        std::vector<Vector> result;
        for (const VertexPosColor& vertex : draw.colorVertices)
            result.push_back(vertex.position);
        return result;
    };
    // The four numbers of Rect are the edges left, top, right and bottom. Read as position and
    // size, 1, 2, 3, 4 would put the far corner at (4, 6) and not at (3, 4).
    EXPECT_EQ(positions(device->draws[0]), (std::vector<Vector>{{1, 2}, {3, 2}, {3, 4}, {1, 4}}));
    EXPECT_EQ(device->draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(device->draws[0].colorVertices[2].color, red);
    EXPECT_EQ(positions(device->draws[1]), (std::vector<Vector>{{1, 2}, {3, 4}, {5, 6}, {1, 2}}));
    EXPECT_EQ(device->draws[1].descriptor.type, PrimitiveType::LineStrip);
    EXPECT_EQ(positions(device->draws[2]), std::vector<Vector>(quad, quad + 5));
    // A line and a segment are one line list.
    EXPECT_EQ(positions(device->draws[3]), (std::vector<Vector>{{1, 1}, {9, 9}, {2, 2}, {7, 7}}));
    EXPECT_EQ(device->draws[3].primitiveCount, 2u);
}

TEST_F(RenderSystemTest, ADeviceResetMakesTheCachesTellTheDeviceAgain)
{
    FakeTexture texture;
    Create();
    renderSystem->SetTexture(&texture);
    renderSystem->SetBlendFunc(BlendFactor::One);
    renderSystem->SetVideoMode({1024, 768}, false, ViewportLayout::Stretch, false);  // back to default states
    device->calls.clear();
    // These are the same values as before the reset. Had the caches survived it, both calls would
    // be taken for repetitions and the device would stay in its default states.
    renderSystem->SetTexture(&texture);
    renderSystem->SetBlendFunc(BlendFactor::One);
    EXPECT_EQ(device->calls, (std::vector<std::string>{"SetTexture 0", "SetBlendFunc 2 1"}));
    // The local texture is destroyed before the fixture, so the render system that still points to
    // it has to go first.
    renderSystem.reset();
}

TEST_F(RenderSystemTest, AForgottenTextureDrawsItsGeometryFirstAndIsBoundAgainNextTime)
{
    FakeTexture texture;
    Create();
    renderSystem->BeginFrame();
    renderSystem->SetTexture(&texture);
    DrawQuadAt(0);
    device->calls.clear();
    renderSystem->ForgetTexture(&texture);  // the texture is about to be deleted
    renderSystem->SetTexture(&texture);     // a new texture at the same address
    // The waiting quad needs the texture, so it is drawn while the texture still exists. The
    // second call shows that the address was forgotten too; otherwise the equal pointer would
    // count as already bound.
    EXPECT_EQ(device->calls, (std::vector<std::string>{"Draw", "SetTexture 0"}));
    renderSystem->EndFrame();
    renderSystem.reset();
}

TEST_F(RenderSystemTest, ADeletedUserShaderIsForgottenAndAShaderAtItsAddressIsSetAgain)
{
    Create();
    KavoTest::FakeShader shader(ShaderKind::PosColorTex);
    renderSystem->SetShader(&shader);
    EXPECT_EQ(device->GetUserShader(), &shader);
    // Plays the part of the shader's destruction while the object itself stays alive, so the same
    // address can be used again below.
    device->ShaderDeleted(&shader);
    EXPECT_EQ(device->GetUserShader(), nullptr);
    // The render system must not take the equal address for the shader it had already set, or the
    // device would be left without a user shader.
    renderSystem->SetShader(&shader); // a new shader at the same address
    EXPECT_EQ(device->GetUserShader(), &shader);
    renderSystem.reset();
}

// ---- Clipping ----

TEST_F(RenderSystemTest, ClipRectangleSwitchesTheScissorByItsSizeAndFollowsTheViewport)
{
    // Only the mode list is changed; the desktop stays 1920x1080. The expected offset of 160 shows
    // that the native size comes from the list: at 1920x1080 the bar would be 240 wide.
    configure = [](RecordingDevice& d) { d.modes = {{1920, 1200}}; };
    Make({1024, 768});
    Create({1920, 1200}, true, ViewportLayout::Fit); // viewport at (160, 0)
    // A rectangle with neither width nor height means no clipping. If only one side is zero, as in
    // the next call, the scissor is on and nothing passes it.
    renderSystem->SetClipRect(IntRect(10, 20, 0, 0));
    EXPECT_EQ(device->calls, (std::vector<std::string>{"SetScissorEnabled off"}));
    renderSystem->SetClipRect(IntRect(10, 20, 0, 10));
    // The viewport position is added but its scale is not applied: x is 10 + 160 = 170, while y
    // stays 20 and the height 10.
    EXPECT_EQ(device->calls.back(), "SetScissorRect 170,20 0x10");
    // A mode change keeps the clip rectangle on the new viewport.
    renderSystem->SetVideoMode({1920, 1200}, true, ViewportLayout::Stretch, false);
    // Under Stretch the viewport starts at (0, 0), so the same clip rectangle now lies at (10, 20)
    // without being set again.
    EXPECT_EQ(device->scissorRect, IntRect(10, 20, 0, 10));
}

TEST_F(RenderSystemTest, ClipStackCountsDepthInTheStencilAndSwitchesItOffWhenEmpty)
{
    Create();
    Polygon square;
    for (const Vector& point : {Vector(0, 0), Vector(4, 0), Vector(4, 4), Vector(0, 4)})
        square.AddPoint(point);
    renderSystem->BeginFrame();
    // Drops the calls of BeginFrame, so the check after the pop sees only what the pop does.
    device->calls.clear();
    renderSystem->PopClipPolygon(); // nothing to pop
    EXPECT_TRUE(device->calls.empty());
    renderSystem->PushClipPolygon(square);
    renderSystem->PushClipPolygon(Polygon()); // no points: a level, but nothing drawn into the stencil
    EXPECT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(renderSystem->GetClipDepth(), 2u);
    // The middle number is the reference value, which follows the clip depth. The level without
    // points counts as well, so it is 2 after one draw.
    EXPECT_EQ(device->calls.back(), "SetStencilFunc 2 2 255");
    device->calls.clear();
    renderSystem->PopClipPolygon();
    renderSystem->PopClipPolygon();
    renderSystem->EndFrame();
    // The levels come off in reverse order. The empty one goes through the state changes without a
    // draw and lowers the reference to 1. The square is then drawn again with colour writes off,
    // so that only the stencil changes, and the reference falls to 0. With no level left, the
    // stencil test is switched off before the scene ends.
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{
                  "SetStencilOps 0 7 7", "SetColorWriteMask off", "SetColorWriteMask on",
                  "SetStencilOps 0 0 0", "SetStencilFunc 2 1 255", "SetStencilOps 0 7 7",
                  "SetColorWriteMask off", "Draw", "SetColorWriteMask on", "SetStencilOps 0 0 0",
                  "SetStencilFunc 2 0 255", "SetStencilFunc 7 0 255", "SetStencilEnabled off", "EndScene"}));
}

// ---- Lua ----

TEST_F(RenderSystemTest, ScriptsReadAndChangeTheVideoMode)
{
    Create({800, 600}, false, ViewportLayout::Stretch);
    // Collects script errors from here on, so it has to exist before the first script runs.
    KavoTest::LuaErrors errors;
    // Gives the script the bare pointer; the fixture keeps ownership.
    luabind::globals(KavoTest::Lua())["render"] = renderSystem.get();
    KavoTest::RunLua(
        "render:SetVideoMode(render:GetCurrentVideoMode(), true, Kavo.ViewportLayout.Fit, true)");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    EXPECT_TRUE(renderSystem->IsFullscreen());
    EXPECT_EQ(renderSystem->GetViewportLayout(), ViewportLayout::Fit);
    EXPECT_TRUE(KavoTest::Eval<bool>("render:IsVSync() and render:IsFullscreen()"));
    // Scripts may pass plain numbers for a layout, so the values themselves are checked and not
    // just the names.
    EXPECT_EQ(KavoTest::Eval<int>("Kavo.ViewportLayout.Fill"), 1);
    EXPECT_EQ(KavoTest::Eval<int>("Kavo.ViewportLayout.Stretch"), 2);

    // A layout number far outside the int range converts without undefined behaviour.
    KavoTest::RunLua("render:SetVideoMode(render:GetCurrentVideoMode(), false, 1e300, false)");
    // Checks only that the call raises no script error, not which layout comes out of it.
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    // The global must not keep pointing at the render system after the fixture has destroyed it.
    KavoTest::RunLua("render = nil");
}

} // namespace
} // namespace Kavo
