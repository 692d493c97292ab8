#pragma once

#include "Kavo/application/IntRect.h"
#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/Vector.h"
#include "Kavo/application/VideoMode.h"
#include "Kavo/render/RenderDeviceEnums.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class GeometryBatch;
class Matrix;
class RenderDeviceListener;
class RenderTarget;
class RenderTexture;
class Shader;
class Storage;
class VertexBuffer;
class Window;

// The graphics device: display facts, the render window, render state, drawing, device resources and the
// device-loss protocol. It owns the five built-in shader pairs and picks, for every draw, the one that
// matches the current vertex format. The render system is its only direct user.
//
// A device is lost from construction until the first successful Init, and again from a loss until the
// reset: on the way to lost it runs OnLost and then tells every listener OnDeviceLost; on the way back it
// runs OnReset and then tells them OnDeviceReset.
class RenderDevice
{
public:
    RenderDevice() = default;
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;
    virtual ~RenderDevice();

    // Each size once, in the order the adapter reports them; the list is cleared first.
    virtual void GetDisplayModes(std::vector<IntegerVector>& modes) = 0;
    virtual IntegerVector GetDesktopResolution() = 0;
    virtual IntRect GetWorkArea() = 0;
    // Added to the projection by the frame loop so that texels land on pixel centres.
    virtual Vector GetPixelCenterOffset() = 0;
    virtual bool IsWindowedAllowed() = 0;
    // The render window, owned by the caller; the device draws into the last one it made.
    virtual Window* CreateWindow(const IntRect& rect) = 0;
    // False (after a "Graphics Error" message box) when the game cannot draw on this machine.
    virtual bool Init(const VideoMode& mode, bool fullScreen, bool vsync) = 0;
    virtual void Reset(const VideoMode& mode, bool fullScreen, bool vsync) = 0;
    // The longest side of a texture the device makes, once it is initialised; 0 when it cannot tell.
    virtual unsigned GetLargestTextureSide() { return 0; }

    // Rectangles are in back-buffer pixels.
    virtual void SetViewport(const IntRect& rect) = 0;
    virtual void SetScissorEnabled(bool enabled) = 0;
    virtual void SetScissorRect(const IntRect& rect) = 0;
    virtual void SetViewProjection(const Matrix& matrix) = 0;
    virtual void SetTexture(int stage, RenderTexture* texture) = 0;
    // Null restores the back buffer.
    virtual void SetRenderTarget(RenderTarget* target) = 0;
    virtual void SetAlphaBlendEnabled(bool enabled) = 0;
    virtual void SetBlendFunc(BlendFactor::Type source, BlendFactor::Type destination) = 0;
    virtual void SetColorWriteMask(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void SetStencilEnabled(bool enabled) = 0;
    // Only the low 8 bits of the reference and the mask are used.
    virtual void SetStencilFunc(CompareFunction::Type function, unsigned reference, unsigned mask) = 0;
    virtual void SetStencilOps(StencilOperation::Type fail, StencilOperation::Type depthFail,
                               StencilOperation::Type pass) = 0;

    // True when drawing may go ahead this frame.
    virtual bool CheckDevice() = 0;
    // Clears the current viewport; colour is a packed HardwareColor, only the low 8 bits of stencil count.
    virtual void Clear(unsigned flags, unsigned color, float depth, unsigned stencil) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void Present() = 0;
    virtual void DrawVertexBuffer(VertexBuffer* buffer) = 0;
    virtual void DrawGeometry(const GeometryBatch& batch) = 0;

    // New resources, owned by the caller, all to be deleted before the device.
    virtual VertexBuffer* CreateVertexBuffer(unsigned vertexBytes, unsigned indexBytes) = 0;
    virtual RenderTexture* CreateTexture(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel,
                                         bool renderTarget) = 0;
    virtual RenderTarget* CreateRenderTarget(const IntegerVector& size, bool depth) = 0;
    // Null when a file is missing or the pair does not compile.
    virtual Shader* LoadShader(const std::string& name, ShaderKind::Type kind) = 0;

    // Listeners are not owned; each is in the list at most once, a second AddListener moves it to the end.
    void AddListener(RenderDeviceListener* listener);
    void RemoveListener(RenderDeviceListener* listener);
    void OnDeviceLost();
    void OnDeviceReset();
    bool IsLost() const { return lost; }

    static ShaderKind::Type GetShaderKind(int vertexFormat, bool paletted);
    // The automatic shader follows the vertex format; a user shader replaces it while both have one kind.
    void SetAutoShader(Shader* shader);
    void SetUserShader(Shader* shader);
    Shader* GetBuiltInShader(ShaderKind::Type kind) const;
    Shader* GetAutoShader() const { return autoShader; }
    Shader* GetUserShader() const { return userShader; }

protected:
    virtual void OnLost() = 0;
    virtual void OnReset() = 0;
    virtual void SetShader(Shader* shader) = 0;

    void ApplyShader();
    // Forgets a shader that is being deleted, so that no choice refers to it any more.
    void ForgetShader(Shader* shader);

    std::array<std::unique_ptr<Shader>, ShaderKind::Count> builtInShaders;
    Shader* autoShader = nullptr;
    Shader* userShader = nullptr;
    bool lost = true;
    std::vector<RenderDeviceListener*> listeners;
};

// The device of this platform.
std::unique_ptr<RenderDevice> CreateRenderDevice(const Storage& storage);

} // namespace Kavo
