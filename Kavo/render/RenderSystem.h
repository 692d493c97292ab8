#pragma once

#include "Kavo/application/HardwareColor.h"
#include "Kavo/application/IntRect.h"
#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/Matrix.h"
#include "Kavo/application/Polygon.h"
#include "Kavo/application/Vector.h"
#include "Kavo/application/VideoMode.h"
#include "Kavo/render/GeometryBatch.h"
#include "Kavo/render/RenderDeviceEnums.h"
#include "Kavo/render/RenderSystemLayout.h"
#include "Kavo/render/Vertices.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class RenderDevice;
class RenderTexture;
class Shader;
class Storage;
class VertexBuffer;
class Window;

// The front end of rendering: it sets up the device and the render window, places the design
// rectangle on the screen (viewport layouts and video modes), brackets each frame, and collects
// consecutive draws of one kind into one device draw call. Every position it is given is in render
// units (design coordinates, see RenderUnits); clip rectangles are in viewport pixels.
class RenderSystem
{
public:
    // Told after each change of video mode, with the new mode, full-screen flag, layout, vsync flag and
    // the current design size from before the change.
    using VideoModeListener =
        boost::function<void(const VideoMode&, bool, ViewportLayout::Type, bool, const IntegerVector&)>;
    using VideoModeListenerPtr = boost::shared_ptr<VideoModeListener>;

    static constexpr unsigned BatchVertexBytes = 65536;
    static constexpr unsigned BatchIndexBytes = 8192;

    // With the device of this platform, which reads its shader files through the storage.
    RenderSystem(const IntegerVector& designSize, const Storage& storage);
    // With the given device.
    RenderSystem(const IntegerVector& designSize, std::unique_ptr<RenderDevice> device);
    ~RenderSystem();

    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Makes the window and the device; false when the device cannot start (it has told the user).
    bool Create(const VideoMode& desiredMode, bool fullScreen, ViewportLayout::Type layout);
    void SetVideoMode(const VideoMode& mode, bool fullScreen, ViewportLayout::Type layout, bool vsync);
    void AddVideoModeListener(const VideoModeListenerPtr& listener);
    // Removes the first entry holding this callback object.
    void RemoveVideoModeListener(const VideoModeListenerPtr& listener);

    Vector WindowToDesignPosition(const Vector& windowPosition) const;

    void SetViewMatrix(const Matrix& matrix);
    void SetProjectionMatrix(const Matrix& matrix);

    // False: the device is lost and this frame must not be drawn.
    bool CheckDevice();
    void Clear(HardwareColor color, float depth);
    // Frames nest; only the outermost pair begins and ends the device's scene.
    void BeginFrame();
    void EndFrame();
    void Present();

    // Batching and render state.
    // False when the batch does not fit even into an empty batch buffer; it is then dropped.
    bool SubmitGeometry(GeometryBatch& batch);
    void Flush();
    void SetTexture(RenderTexture* texture);
    // Called before a texture is deleted: geometry collected with it is drawn now, and a new texture
    // that later gets the same address is bound anew.
    void ForgetTexture(RenderTexture* texture);
    void EnableAlphaBlend();
    // The source factor is always SrcAlpha.
    void SetBlendFunc(BlendFactor::Type destination);
    void SetShader(Shader* shader);
    // A user shader that replaces the plain textured one; owned by the caller, null when it cannot load.
    Shader* LoadShader(const std::string& name);
    RenderTexture* CreateTexture(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel);

    // Clipping. A rectangle of size (0, 0) switches rectangle clipping off.
    void SetClipRect(const IntRect& rect);
    // Nested convex polygons: drawing shows only inside every pushed polygon. Every push is matched by a
    // pop within the frame.
    void PushClipPolygon(const Polygon& polygon);
    void PopClipPolygon();

    // Draw helpers, in render units.
    bool DrawTexturedQuad(const VertexPosColorTex corners[4]);
    bool DrawFilledRect(const Rect& rect, HardwareColor color);
    void DrawFilledPolygon(const Vector* points, unsigned count, HardwareColor color);
    bool DrawPolygonOutline(const Vector* points, unsigned count, HardwareColor color);
    // Five points: the caller repeats the first corner.
    void DrawQuadOutline(const Vector points[5], HardwareColor color);
    void DrawLine(const Vector points[2], HardwareColor color);
    bool DrawSegment(const Vector& from, const Vector& to, HardwareColor color);

    const std::vector<IntegerVector>& GetDisplayModes() const { return displayModes; }
    const IntegerVector& GetNativeMode() const { return nativeMode; }
    const IntegerVector& GetDesktopResolution() const { return desktopResolution; }
    const IntegerVector& GetDesignSize() const { return designSize; }
    const IntegerVector& GetCurrentDesignSize() const { return currentDesignSize; }
    const Vector& GetWindowScale() const { return windowScale; }
    const Vector& GetViewportScale() const { return viewportScale; }
    const IntRect& GetViewport() const { return viewport; }
    Window* GetWindow() const { return window.get(); }
    RenderDevice& GetDevice() const { return *device; }
    const VideoMode& GetDesiredVideoMode() const { return desiredMode; }
    const VideoMode& GetCurrentVideoMode() const { return currentMode; }
    bool IsFullscreen() const { return fullScreen; }
    ViewportLayout::Type GetViewportLayout() const { return layout; }
    bool IsVSync() const { return vsync; }
    const IntRect& GetClipRect() const { return clipRect; }
    const Matrix& GetViewProjectionMatrix() const { return viewProjectionMatrix; }
    const Vector& GetPixelCenterOffset() const { return pixelCenterOffset; }
    std::size_t GetClipDepth() const { return clipStack.size(); }

private:
    class DeviceResetListener;

    void ReadDisplayFacts();
    // The mode, or the design size in place of a mode with a side of 0 or less.
    VideoMode GetUsableMode(const VideoMode& mode) const;
    // Sizes the window and places the viewport; returns the back-buffer size.
    VideoMode UpdateWindowAndViewport();
    ViewportPlacement PlaceInFullScreen();
    ViewportPlacement PlaceInWindow();
    void NotifyVideoModeListeners(const VideoMode& mode, bool wantFullScreen,
                                  const IntegerVector& oldDesignSize);
    void UpdateViewProjection();
    void OnDeviceReset();

    void DrawBatch();
    // Empties the pending batch for one helper's geometry.
    GeometryBatch& StartBatch();
    void ApplyClipRect();
    void DrawClipPolygon(const Polygon& polygon);

    std::vector<IntegerVector> displayModes;
    IntegerVector nativeMode;
    IntegerVector desktopResolution;
    IntRect workArea;
    IntegerVector designSize;
    IntegerVector currentDesignSize;
    Vector windowScale;
    Vector viewportScale;
    IntRect viewport;
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<DeviceResetListener> deviceResetListener;
    VideoMode desiredMode{0, 0};
    VideoMode currentMode{0, 0};
    bool fullScreen = false;
    ViewportLayout::Type layout = ViewportLayout::Stretch;
    bool vsync = false;
    IntRect clipRect;
    Matrix viewMatrix;
    Matrix projectionMatrix;
    Matrix viewProjectionMatrix;
    Vector pixelCenterOffset;

    bool alphaBlendEnabled = true;
    BlendFactor::Type sourceBlend = BlendFactor::SrcAlpha;
    BlendFactor::Type destinationBlend = BlendFactor::InvSrcAlpha;
    int frameDepth = 0;
    bool cleared = false;
    std::unique_ptr<VertexBuffer> batchBuffer;
    GeometryBatch pendingBatch;
    RenderTexture* boundTexture = nullptr;
    std::deque<Polygon> clipStack;

    std::vector<VideoModeListenerPtr> videoModeListeners;
};

} // namespace Kavo
