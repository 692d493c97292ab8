/*
 * Carries a video mode from request to screen and brackets the frames drawn in it. Create and
 * SetVideoMode check the requested size, let UpdateWindowAndViewport size the window and derive
 * the viewport, scales and design size, and then start or reset the device with the resulting
 * back-buffer size. Create has to come before SetVideoMode, since it makes the window the latter
 * works on. State that affects geometry already collected is changed after a Flush, so that each
 * batch is drawn under the state it was submitted with.
 */
#include "Kavo/render/RenderSystem.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/Window.h"
#include "Kavo/render/RenderDevice.h"
#include "Kavo/render/RenderDeviceListener.h"
#include "Kavo/render/VertexBuffer.h"

#include <algorithm>
#include <string>

namespace Kavo
{

namespace
{

std::string SizeText(std::int32_t width, std::int32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

const HardwareColor OpaqueBlack(0xFF000000u);

} // namespace

// A reset returns the device to its default states: forget what the caches believe is set.
class RenderSystem::DeviceResetListener : public RenderDeviceListener
{
public:
    explicit DeviceResetListener(RenderSystem& renderSystem) : renderSystem(renderSystem) {}

    // A loss needs no action: the caches are corrected once the device is back.
    void OnDeviceLost(RenderDevice&) override {}
    void OnDeviceReset(RenderDevice&) override { renderSystem.OnDeviceReset(); }

private:
    RenderSystem& renderSystem;
};

RenderSystem::RenderSystem(const IntegerVector& designSize, const Storage& storage)
    : RenderSystem(designSize, CreateRenderDevice(storage))
{
}

// The device must not be null. Its display facts are read here, before any window exists, because
// Create needs them to place the window.
RenderSystem::RenderSystem(const IntegerVector& designSize, std::unique_ptr<RenderDevice> renderDevice)
    : designSize(designSize), currentDesignSize(designSize), device(std::move(renderDevice)),
      deviceResetListener(new DeviceResetListener(*this))
{
    device->AddListener(deviceResetListener.get());
    ReadDisplayFacts();
}

// The order matters: the batch buffer came from the device, the listener must leave while the
// device still exists, and the window outlives the device that draws into it.
RenderSystem::~RenderSystem()
{
    batchBuffer.reset();
    device->RemoveListener(deviceResetListener.get());
    device.reset();
    window.reset();
}

void RenderSystem::ReadDisplayFacts()
{
    device->GetDisplayModes(displayModes);
    desktopResolution = device->GetDesktopResolution();
    workArea = device->GetWorkArea();
    nativeMode = GetLargestDisplayMode(displayModes);
    pixelCenterOffset = device->GetPixelCenterOffset();
    if (IsUsableSize(nativeMode))
        return;
    // Some drivers (a headless one, for example) report no mode or only 0x0: every aspect ratio and
    // full-screen size would divide by zero.
    nativeMode = IsUsableSize(desktopResolution) ? desktopResolution : designSize;
    GetLog()->WriteWarning("No usable display mode reported; taking " + SizeText(nativeMode.x, nativeMode.y) +
                           " as the native mode");
}

// The window is first made at the requested size, then UpdateWindowAndViewport gives it its final
// place and yields the mode for the device. Full screen is forced where the device allows no
// windows.
bool RenderSystem::Create(const VideoMode& mode, bool wantFullScreen, ViewportLayout::Type newLayout)
{
    desiredMode = GetUsableMode(mode);
    fullScreen = wantFullScreen || !device->IsWindowedAllowed();
    layout = newLayout;
    vsync = false;
    window.reset(device->CreateWindow(IntRect(0, 0, desiredMode.width, desiredMode.height)));
    currentMode = UpdateWindowAndViewport();
    window->SetVisible(true);
    if (!device->Init(currentMode, fullScreen, false))
        return false;
    window->SetVisible(true);
    device->SetViewport(viewport);
    cleared = false;
    // Made last, as it needs a started device. Until then SubmitGeometry refuses geometry and
    // Flush does nothing.
    batchBuffer.reset(device->CreateVertexBuffer(BatchVertexBytes, BatchIndexBytes));
    return true;
}

void RenderSystem::SetVideoMode(const VideoMode& mode, bool wantFullScreen, ViewportLayout::Type newLayout,
                                bool newVsync)
{
    const VideoMode usableMode = GetUsableMode(mode);
    if (usableMode == desiredMode && wantFullScreen == fullScreen && newLayout == layout && newVsync == vsync)
        return;
    // Saved now because UpdateWindowAndViewport overwrites it, and the listeners are told the old
    // value.
    const IntegerVector oldDesignSize = currentDesignSize;
    desiredMode = usableMode;
    fullScreen = wantFullScreen || !device->IsWindowedAllowed();
    layout = newLayout;
    vsync = newVsync;
    // Nothing may stay locked in the batch buffer while the device resets.
    Flush();
    currentMode = UpdateWindowAndViewport();
    device->Reset(currentMode, fullScreen, vsync);
    window->SetVisible(true);
    // The reset brings back Direct3D's own viewport and clipping, so both are set again after it.
    // Clearing the flag makes the next outermost BeginFrame blacken the new back buffer.
    device->SetViewport(viewport);
    cleared = false;
    ApplyClipRect();
    // Listeners run last and so find the new state complete. They get the requested mode, which
    // can differ from the back-buffer size in currentMode.
    NotifyVideoModeListeners(usableMode, wantFullScreen, oldDesignSize);
}

VideoMode RenderSystem::GetUsableMode(const VideoMode& mode) const
{
    if (IsUsableSize(IntegerVector(mode.width, mode.height)))
        return mode;
    GetLog()->WriteWarning("Video mode " + SizeText(mode.width, mode.height) + " is not usable; using " +
                           SizeText(designSize.x, designSize.y));
    return VideoMode(designSize.x, designSize.y);
}

// Border and full-screen state are set first, since the client area a window gets depends on them.
// The old viewport stays readable until the placement is done, because PlaceInFullScreen passes it
// on.
VideoMode RenderSystem::UpdateWindowAndViewport()
{
    window->SetBordered(!fullScreen);
    window->SetFullScreen(fullScreen);
    const ViewportPlacement placement = fullScreen ? PlaceInFullScreen() : PlaceInWindow();
    currentDesignSize = placement.designSize;
    windowScale = placement.windowScale;
    viewportScale = placement.viewportScale;
    viewport = placement.viewport;
    return VideoMode(placement.mode.x, placement.mode.y);
}

ViewportPlacement RenderSystem::PlaceInFullScreen()
{
    // The choice may come back without a usable size, for example when no modes were reported; the
    // native mode then stands in.
    IntegerVector mode = ChooseFullscreenMode(displayModes, nativeMode, desiredMode);
    if (!IsUsableSize(mode))
    {
        GetLog()->WriteWarning("No display mode for " + SizeText(desiredMode.width, desiredMode.height) +
                               " in full screen; using " + SizeText(nativeMode.x, nativeMode.y));
        mode = nativeMode;
    }
    window->SetRect(IntRect(IntegerVector(), mode));
    return PlaceFullScreen(layout, mode, designSize, nativeMode, viewport);
}

ViewportPlacement RenderSystem::PlaceInWindow()
{
    const IntRect wanted(0, 0, desiredMode.width, desiredMode.height);
    const IntRect bounds = window->WindowToClientRect(workArea);
    // Without a work area (a headless display has none) the window keeps the size asked for.
    const IntRect client = IsUsableSize(bounds.size) ? FitRectInto(wanted, bounds) : wanted;
    window->SetClientRect(client);
    // The placement uses the size the window was given, not the one asked for, so the scales stay
    // right when the work area made it smaller.
    return PlaceWindowed(client.size, designSize);
}

void RenderSystem::AddVideoModeListener(const VideoModeListenerPtr& listener)
{
    videoModeListeners.push_back(listener);
}

// Entries are compared by pointer, so an equal function held by another object does not match. An
// unknown listener is ignored.
void RenderSystem::RemoveVideoModeListener(const VideoModeListenerPtr& listener)
{
    const auto found = std::find(videoModeListeners.begin(), videoModeListeners.end(), listener);
    if (found != videoModeListeners.end())
        videoModeListeners.erase(found);
}

void RenderSystem::NotifyVideoModeListeners(const VideoMode& mode, bool wantFullScreen,
                                            const IntegerVector& oldDesignSize)
{
    // A copy: a listener may add or remove listeners while it is told.
    const std::vector<VideoModeListenerPtr> listeners = videoModeListeners;
    for (const VideoModeListenerPtr& listener : listeners)
        (*listener)(mode, wantFullScreen, layout, vsync, oldDesignSize);
}

// Takes the viewport's offset away and scales to design units. With a viewport at (160, 0) of
// 960x720 and a design of 800x600, window x 640 gives (640 - 160) * 800 / 960 = 400. A point left
// of the viewport gives a negative x. The viewport must not be empty.
Vector RenderSystem::WindowToDesignPosition(const Vector& position) const
{
    return Vector((position.x - viewport.position.x) * currentDesignSize.x / viewport.size.x,
                  (position.y - viewport.position.y) * currentDesignSize.y / viewport.size.y);
}

void RenderSystem::SetViewMatrix(const Matrix& matrix)
{
    Flush();
    viewMatrix = matrix;
    UpdateViewProjection();
}

void RenderSystem::SetProjectionMatrix(const Matrix& matrix)
{
    Flush();
    projectionMatrix = matrix;
    UpdateViewProjection();
}

void RenderSystem::UpdateViewProjection()
{
    // Points are row vectors, so the view stands on the left and is applied first.
    viewProjectionMatrix = viewMatrix * projectionMatrix;
    device->SetViewProjection(viewProjectionMatrix);
}

bool RenderSystem::CheckDevice()
{
    return device->CheckDevice();
}

void RenderSystem::Clear(HardwareColor color, float depth)
{
    if (layout == ViewportLayout::Fit)
    {
        // The bars around the design rectangle.
        device->SetViewport(IntRect(0, 0, currentMode.width, currentMode.height));
        device->Clear(ClearFlags::Target, OpaqueBlack.value, 1.0f, 0);
    }
    // The design viewport is restored even after the bars were cleared, so later draws land in it.
    // Without the Depth flag, the depth value passed below has no effect.
    device->SetViewport(viewport);
    device->Clear(ClearFlags::Target, color.value, depth, 0);
}

void RenderSystem::BeginFrame()
{
    if (frameDepth == 0)
    {
        // This clear is needed once after each Create or SetVideoMode; later frames start on
        // whatever the back buffer holds unless the caller clears it.
        if (!cleared)
        {
            Clear(OpaqueBlack, 1.0f);
            cleared = true;
        }
        device->BeginScene();
    }
    ++frameDepth;
}

void RenderSystem::EndFrame()
{
    // An end without its begin would leave the depth below zero and no later frame would draw.
    if (frameDepth == 0)
    {
        GetLog()->WriteWarning("EndFrame without a matching BeginFrame is ignored");
        return;
    }
    // Must come before the depth is lowered: DrawBatch drops geometry at depth 0, so the outermost
    // frame would lose its last batch.
    Flush();
    if (--frameDepth == 0)
        device->EndScene();
}

void RenderSystem::Present()
{
    device->Present();
}

// The values repeat the device's default states. A stale boundTexture would make SetTexture return
// early and leave the stage empty after a reset.
void RenderSystem::OnDeviceReset()
{
    boundTexture = nullptr;
    alphaBlendEnabled = true;
    sourceBlend = BlendFactor::SrcAlpha;
    destinationBlend = BlendFactor::InvSrcAlpha;
    ApplyClipRect();
}

} // namespace Kavo
