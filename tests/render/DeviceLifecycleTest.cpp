/*
 * Takes a Direct3D 9 device through start-up, start-up failures, loss, reset and the deletion of
 * bound resources. The switches in KavoD3D9::Testing make the platform layer fail on demand, and
 * the results are read from the log, the listener counts and the Direct3D objects behind buffers
 * and targets. A lost device releases those objects while the Kavo wrappers live on, and a
 * successful reset creates them again. Listeners live on the test's stack, so each test takes them
 * off the device before it ends.
 */
#include "RenderDeviceFixture.h"

#include "Kavo/render/RenderDeviceListener.h"
#include "Kavo/render/RenderTargetDX9.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/ShaderDX9.h"
#include "Kavo/render/VertexBufferDX9.h"

#include "platform/d3d9/D3D9Testing.h"

namespace KavoTest
{
namespace
{

using Kavo::IntegerVector;
using Kavo::RenderTexture;
using Kavo::VideoMode;

// Counts the notifications, so a test can tell one call from none or two.
class CountingListener : public Kavo::RenderDeviceListener
{
public:
    void OnDeviceLost(Kavo::RenderDevice&) override { ++lost; }
    void OnDeviceReset(Kavo::RenderDevice&) override { ++reset; }

    int lost = 0;
    int reset = 0;
};

class DeviceLifecycleTest : public RenderDeviceFixture
{
protected:
    // The log row of an error box starts with this text, and the tests append the message they
    // expect.
    const std::string messageBox = "Message box \"Graphics Error\": ";
};

TEST_F(DeviceLifecycleTest, InitCompilesTheFiveBuiltInShadersAndLeavesTheDeviceReady)
{
    ASSERT_TRUE(CreateDevice());
    EXPECT_FALSE(device->IsLost());
    // Starts at PosColor, so the kind None, which has no shader, is not asked for.
    for (int kind = Kavo::ShaderKind::PosColor; kind < Kavo::ShaderKind::Count; ++kind)
    {
        const Kavo::Shader* shader = device->GetBuiltInShader(static_cast<Kavo::ShaderKind::Type>(kind));
        ASSERT_NE(shader, nullptr) << kind;
        EXPECT_EQ(shader->GetKind(), kind);
        // Holds for all five shaders: the view-projection parameter is found at 0.
        EXPECT_EQ(shader->FindParameter("view_proj"), 0);
    }
    EXPECT_EQ(device->GetPixelCenterOffset().x, 0.0f);
    EXPECT_EQ(device->GetPixelCenterOffset().y, 0.0f);
    EXPECT_EQ(log->ErrorCount(), 0u);
}

TEST_F(DeviceLifecycleTest, GrayscaleShaderCompilesAsAUserShader)
{
    ASSERT_TRUE(CreateDevice());
    // The caller states the kind. It has to be right, because a user shader is only used in place
    // of an automatic one of the same kind.
    std::unique_ptr<Kavo::Shader> grayscale(device->LoadShader("poscolortex_grayscale", Kavo::ShaderKind::PosColorTex));
    ASSERT_NE(grayscale, nullptr);
    EXPECT_EQ(grayscale->GetKind(), Kavo::ShaderKind::PosColorTex);
}

TEST_F(DeviceLifecycleTest, FailureMessagesEndInitWithAGraphicsErrorBox)
{
    // A row fails start-up in one of two ways: arrange flips a switch in the platform layer, or
    // withoutShaderFiles hands the device an empty storage so that the built-in shaders cannot
    // load.
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        bool withoutShaderFiles;
        std::string message;
    };
    const Case cases[] = {
        {"no device", [] { KavoD3D9::Testing::FailDeviceCreation(D3DERR_NOTAVAILABLE); }, false,
         "Game can not be started. Error creating direct3d 9 graphical engine (code 8876086a)"},
        {"shader model 1", [] { KavoD3D9::Testing::ReportShaderModel1(true); }, false,
         "Game can not be started. Video cards without Vertex Shader 2.0 are not supported."},
        {"missing built-in shaders", [] {}, true, "Game can not be started. Error creating direct3d 9 graphical engine"},
    };
    const Kavo::Storage noFiles;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Captures the rows of this case alone, so a box shown by an earlier case cannot satisfy
        // the check.
        LogCapture rows;
        c.arrange();
        auto failing = std::make_unique<Kavo::RenderDeviceDX9>(c.withoutShaderFiles ? noFiles : storage);
        std::unique_ptr<Kavo::Window> failingWindow(failing->CreateWindow(Kavo::IntRect(0, 0, Width, Height)));
        EXPECT_FALSE(failing->Init(VideoMode(Width, Height), false, false));
        EXPECT_TRUE(rows.Contains(messageBox + c.message));
        // The device goes before its window, which lives until the end of the loop body, and
        // before the switches are put back.
        failing.reset();
        // Without this the first case would keep device creation failing, and the later cases
        // would show its message instead of their own.
        KavoD3D9::Testing::ResetSwitches();
    }
}

TEST_F(DeviceLifecycleTest, ShaderModelFailureShrinksTheScreenToAWindowFirst)
{
    KavoD3D9::Testing::ReportShaderModel1(true);
    EXPECT_FALSE(CreateDevice());
    // The present parameters can still be read after a failed Init. They show the 320 x 240 window
    // and not the size that was asked for.
    const D3DPRESENT_PARAMETERS& parameters = device->GetPresentParameters();
    EXPECT_EQ(parameters.BackBufferWidth, 320u);
    EXPECT_EQ(parameters.BackBufferHeight, 240u);
    EXPECT_TRUE(parameters.Windowed);
}

TEST_F(DeviceLifecycleTest, BrokenBuiltInShaderShowsTheCompilerMessagesAndFailsInit)
{
    // Takes the place of the vertex shader file of that name. It has to be written before the
    // device is created, since Init compiles the built-in shaders. The failure leaves three rows:
    // the compiler box, the name of the shader and the final error box.
    extraShaders.WriteFile("Shaders/DX9/poscolortex2.vsh", "this is not HLSL");
    EXPECT_FALSE(CreateDevice());
    EXPECT_TRUE(log->Contains("Message box \"vsh shader error\": "));
    EXPECT_TRUE(log->Contains("The built-in shader \"poscolortex2\" could not be loaded"));
    EXPECT_TRUE(log->Contains(messageBox + "Game can not be started. Error creating direct3d 9 graphical engine"));
}

TEST_F(DeviceLifecycleTest, MissingShaderFileGivesNullWithoutAMessage)
{
    ASSERT_TRUE(CreateDevice());
    // Only the vertex half exists. A missing file is answered with a quiet null, whereas a file
    // that does not compile shows a box.
    extraShaders.WriteFile("Shaders/DX9/halfpair.vsh", "float4 main() : POSITION { return 0; }");
    EXPECT_EQ(device->LoadShader("halfpair", Kavo::ShaderKind::PosColor), nullptr);
    EXPECT_EQ(device->LoadShader("nothing", Kavo::ShaderKind::PosColor), nullptr);
    EXPECT_FALSE(log->Contains("Message box"));
}

TEST_F(DeviceLifecycleTest, LostDeviceSkipsFramesUntilItIsResetWithBuffersAndTargetsMadeAgain)
{
    CreateReadyDevice();
    CountingListener listener;
    device->AddListener(&listener);
    std::unique_ptr<Kavo::VertexBuffer> buffer(device->CreateVertexBuffer(1024, 256));
    std::unique_ptr<Kavo::RenderTarget> target(device->CreateRenderTarget(IntegerVector(16, 16), true));
    // The casts give access to the Direct3D objects. These pointers stay valid through the loss,
    // because only the objects inside the wrappers are replaced.
    auto* bufferDX9 = static_cast<Kavo::VertexBufferDX9*>(buffer.get());
    auto* targetDX9 = static_cast<Kavo::RenderTargetDX9*>(target.get());
    ASSERT_NE(bufferDX9->GetVertexBuffer(), nullptr);
    ASSERT_NE(targetDX9->GetColorSurface(), nullptr);

    // After this the first CheckDevice finds the device lost and the second one can reset it.
    KavoD3D9::Testing::LoseDevice(device->GetDirect3DDevice(), 1);
    EXPECT_FALSE(device->CheckDevice()); // lost
    EXPECT_TRUE(device->IsLost());
    EXPECT_EQ(bufferDX9->GetVertexBuffer(), nullptr);
    EXPECT_EQ(targetDX9->GetColorSurface(), nullptr);
    EXPECT_EQ(targetDX9->GetTexture(), nullptr);
    // One call does the whole recovery: it resets the device, makes the buffer and target again
    // and tells the listener.
    EXPECT_TRUE(device->CheckDevice()); // not reset yet: the device resets it
    EXPECT_EQ(listener.lost, 1);
    EXPECT_EQ(listener.reset, 1);
    EXPECT_NE(bufferDX9->GetVertexBuffer(), nullptr);
    EXPECT_NE(targetDX9->GetColorSurface(), nullptr);
    EXPECT_NE(targetDX9->GetDepthSurface(), nullptr);

    Kavo::GeometryBatch quad;
    FillQuad(quad, 0, 0, 8, 8, 0xFF00FF00);
    // The buffer gets its first contents only now, so the green pixel shows that the buffer made
    // after the loss can be filled and drawn.
    buffer->Begin(quad);
    buffer->TryAppend(quad);
    buffer->End();
    BeginFrame();
    device->DrawVertexBuffer(buffer.get());
    EndFrame();
    EXPECT_EQ(ReadBackBuffer().Rgb(4, 4), 0x00FF00u);
    device->RemoveListener(&listener);
}

TEST_F(DeviceLifecycleTest, RunInterruptedByALossTakesNothingAndDrawsNothing)
{
    CreateReadyDevice();
    std::unique_ptr<Kavo::VertexBuffer> buffer(device->CreateVertexBuffer(1024, 256));
    Kavo::GeometryBatch quad;
    FillQuad(quad, 0, 0, 8, 8, 0xFFFF0000);
    buffer->Begin(quad);
    ASSERT_TRUE(buffer->TryAppend(quad));
    // The reset falls between Begin and End and takes the buffer away in mid-run. The quad
    // appended before it is dropped too, so no bytes are in use and the draw leaves the pixel
    // black.
    device->Reset(VideoMode(Width, Height), false, false);
    buffer->TryAppend(quad);
    buffer->End();
    EXPECT_EQ(buffer->GetUsedVertexBytes(), 0u);
    BeginFrame();
    device->DrawVertexBuffer(buffer.get());
    EndFrame();
    EXPECT_EQ(ReadBackBuffer().Rgb(4, 4), 0u);
}

TEST_F(DeviceLifecycleTest, ResetChangesTheBackBufferAndTellsListenersOnce)
{
    CreateReadyDevice();
    CountingListener listener;
    device->AddListener(&listener);
    // A reset of a ready device runs both halves, lost and then reset, once each. The last
    // argument asks for vertical sync, seen below as the default presentation interval.
    device->Reset(VideoMode(32, 16), false, true);
    EXPECT_FALSE(device->IsLost());
    EXPECT_EQ(listener.lost, 1);
    EXPECT_EQ(listener.reset, 1);
    EXPECT_EQ(device->GetPresentParameters().BackBufferWidth, 32u);
    EXPECT_EQ(device->GetPresentParameters().PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(ReadBackBuffer().width, 32u);
    device->RemoveListener(&listener);
}

TEST_F(DeviceLifecycleTest, FailedResetIsReportedAndLeavesTheDeviceLost)
{
    CreateReadyDevice();
    CountingListener listener;
    device->AddListener(&listener);
    device->Reset(VideoMode(0, 0), true, false); // no full-screen mode of that size
    EXPECT_TRUE(device->IsLost());
    EXPECT_EQ(listener.lost, 1);
    EXPECT_EQ(listener.reset, 0);
    EXPECT_TRUE(log->Contains("The graphics device could not be reset to 0x0"));
    // CheckDevice tries again with the stored 0 x 0 mode and fails again. Only a Reset with a
    // usable mode gets the device out of this state.
    EXPECT_FALSE(device->CheckDevice()); // it keeps the failing mode
    EXPECT_EQ(listener.reset, 0);

    device->Reset(VideoMode(Width, Height), false, false);
    EXPECT_FALSE(device->IsLost());
    EXPECT_EQ(listener.reset, 1);
    device->RemoveListener(&listener);
}

TEST_F(DeviceLifecycleTest, ResetForgetsBoundTexturesAndThePaletteChoice)
{
    CreateReadyDevice();
    // Nothing is uploaded, since only the binding matters here.
    std::unique_ptr<RenderTexture> paletted(
        device->CreateTexture(IntegerVector(1, 1), RenderTexture::Paletted8, 8, false));
    device->SetTexture(0, paletted.get());
    ASSERT_TRUE(device->IsPaletteBound());
    device->Reset(VideoMode(Width, Height), false, false);
    // The texture is still alive, so it is the reset that cleared the binding and not a deletion.
    EXPECT_FALSE(device->IsPaletteBound());
    BeginFrame();
    DrawTexturedQuad(0, 0, 4, 4);
    EndFrame();
    EXPECT_EQ(device->GetAutoShader(), device->GetBuiltInShader(Kavo::ShaderKind::PosColorTex));
}

TEST_F(DeviceLifecycleTest, DeletedTextureAndShaderAreNoLongerBoundOrChosen)
{
    CreateReadyDevice();
    std::unique_ptr<Kavo::Shader> grayscale(device->LoadShader("poscolortex_grayscale", Kavo::ShaderKind::PosColorTex));
    std::unique_ptr<RenderTexture> paletted(
        device->CreateTexture(IntegerVector(1, 1), RenderTexture::Paletted8, 8, false));
    device->SetUserShader(grayscale.get());
    device->SetTexture(0, paletted.get());
    BeginFrame();
    DrawTexturedQuad(0, 0, 4, 4);
    // The user shader is set but has the kind PosColorTex. With a palette bound the automatic kind
    // is PosColorTexPal, so the user shader has to wait.
    EXPECT_EQ(device->GetAutoShader(), device->GetBuiltInShader(Kavo::ShaderKind::PosColorTexPal));
    paletted.reset();
    EXPECT_FALSE(device->IsPaletteBound());
    // Without the paletted texture the automatic kind is PosColorTex again. It matches the user
    // shader, which takes over at once, without another draw.
    EXPECT_EQ(static_cast<Kavo::Shader*>(device->GetCurrentShader()), grayscale.get());
    // Deleting the shader clears it as the user shader, and the built-in one of the same kind
    // steps in.
    grayscale.reset();
    EXPECT_EQ(device->GetUserShader(), nullptr);
    EXPECT_EQ(static_cast<Kavo::Shader*>(device->GetCurrentShader()),
              device->GetBuiltInShader(Kavo::ShaderKind::PosColorTex));
    DrawTexturedQuad(0, 0, 4, 4); // draws with nothing bound that is gone
    EndFrame();
}

TEST_F(DeviceLifecycleTest, DisplayModesAreListedOncePerSize)
{
    device = std::make_unique<Kavo::RenderDeviceDX9>(storage);
    // The 1 x 1 entry is a marker: it has to be gone afterwards, which shows that the list is
    // replaced and not extended. The device has not been initialised, so the modes can be asked
    // for before Init.
    std::vector<IntegerVector> modes = {IntegerVector(1, 1)};
    device->GetDisplayModes(modes);
    for (std::size_t i = 0; i < modes.size(); ++i)
        for (std::size_t j = i + 1; j < modes.size(); ++j)
            EXPECT_NE(modes[i], modes[j]);
    EXPECT_EQ(std::count(modes.begin(), modes.end(), IntegerVector(1, 1)), 0);
    EXPECT_TRUE(device->IsWindowedAllowed());
}

} // namespace
} // namespace KavoTest
