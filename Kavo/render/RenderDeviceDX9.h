/*
 * Implements the RenderDevice interface on a Direct3D device and remembers what is current on it,
 * such as the shader, the vertex format and the textures. CreateWindow comes first, then Init,
 * which makes the device that the other calls work on. Buffers, textures, targets and shaders are
 * built with a reference to this object, so they must not outlive it. The Direct3D pointers held
 * here are counted references, given back by OnLost or the destructor.
 */
#pragma once

#include "Kavo/render/RenderDevice.h"

#include "platform/d3d9/d3d9.h"
#include "platform/win32/Windows.h"

#include <array>

namespace Kavo
{

class ShaderDX9;
class RenderTextureDX9;

// The render device on Direct3D 9 and D3DX 9. Shader files are read through the storage it is given.
class RenderDeviceDX9 : public RenderDevice
{
public:
    // Stages run from 0 to 3; this is also the size of boundTextures.
    static constexpr int StageCount = 4;

    explicit RenderDeviceDX9(const Storage& storage);
    ~RenderDeviceDX9() override;

    void GetDisplayModes(std::vector<IntegerVector>& modes) override;
    IntegerVector GetDesktopResolution() override;
    IntRect GetWorkArea() override;
    Vector GetPixelCenterOffset() override;
    bool IsWindowedAllowed() override;
    Window* CreateWindow(const IntRect& rect) override;
    bool Init(const VideoMode& mode, bool fullScreen, bool vsync) override;
    unsigned GetLargestTextureSide() override;
    void Reset(const VideoMode& mode, bool fullScreen, bool vsync) override;

    void SetViewport(const IntRect& rect) override;
    void SetScissorEnabled(bool enabled) override;
    void SetScissorRect(const IntRect& rect) override;
    void SetViewProjection(const Matrix& matrix) override;
    void SetTexture(int stage, RenderTexture* texture) override;
    void SetRenderTarget(RenderTarget* target) override;
    void SetAlphaBlendEnabled(bool enabled) override;
    void SetBlendFunc(BlendFactor::Type source, BlendFactor::Type destination) override;
    void SetColorWriteMask(bool red, bool green, bool blue, bool alpha) override;
    void SetStencilEnabled(bool enabled) override;
    void SetStencilFunc(CompareFunction::Type function, unsigned reference, unsigned mask) override;
    void SetStencilOps(StencilOperation::Type fail, StencilOperation::Type depthFail,
                       StencilOperation::Type pass) override;

    bool CheckDevice() override;
    void Clear(unsigned flags, unsigned color, float depth, unsigned stencil) override;
    void BeginScene() override;
    void EndScene() override;
    void Present() override;
    void DrawVertexBuffer(VertexBuffer* buffer) override;
    void DrawGeometry(const GeometryBatch& batch) override;

    VertexBuffer* CreateVertexBuffer(unsigned vertexBytes, unsigned indexBytes) override;
    RenderTexture* CreateTexture(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel,
                                 bool renderTarget) override;
    RenderTarget* CreateRenderTarget(const IntegerVector& size, bool depth) override;
    Shader* LoadShader(const std::string& name, ShaderKind::Type kind) override;

    // Null before Init and when no device could be made.
    IDirect3DDevice9* GetDirect3DDevice() const { return device; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return presentParameters; }
    ShaderDX9* GetCurrentShader() const { return currentShader; }
    int GetCurrentVertexFormat() const { return currentVertexFormat; }
    bool IsPaletteBound() const { return paletteBound; }
    const float* GetViewProjection() const { return viewProjection; }

    // Deleted resources call these, so that nothing stays bound to or chosen by a dead object.
    void OnShaderDeleted(ShaderDX9* shader);
    void OnTextureDeleted(RenderTextureDX9* texture);

protected:
    void OnLost() override;
    void OnReset() override;
    void SetShader(Shader* shader) override;

private:
    bool CreateDevice();
    // Uses the device without a null check. On failure it leaves the present parameters at
    // 320x240, windowed, without vsync.
    bool CheckShaderModel();
    void ShowGraphicsError(const std::string& text);
    void CreateVertexDeclarations();
    bool LoadBuiltInShaders();
    void FillPresentParameters(const VideoMode& mode, bool fullScreen, bool vsync);
    // Tells nobody about the reset: once the device has been in use, callers run OnDeviceLost
    // before it and OnDeviceReset after it returns true.
    bool ResetDirect3DDevice();
    void ClearStencilOfWholeTarget();
    void SetVertexFormat(int format);
    void BindVertexBuffer(VertexBuffer* buffer);
    void SetDefaultStates();
    void ChooseAutoShader();

    // Kept by reference and read at each LoadShader, so the storage must outlive the device.
    const Storage& storage;
    HWND deviceWindow = nullptr;
    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    // Holds the last requested mode even if its reset failed, so that CheckDevice retries with the
    // same values.
    D3DPRESENT_PARAMETERS presentParameters;
    // This and the depth surface are held from OnReset to OnLost; a reference kept longer would
    // make the Direct3D reset fail.
    IDirect3DSurface9* savedBackBuffer = nullptr;
    IDirect3DSurface9* savedDepthStencil = nullptr;
    float viewProjection[16];
    // Indexed by VertexFormat and made once in Init; the slot for None stays null, and the
    // destructor skips it.
    std::array<IDirect3DVertexDeclaration9*, VertexFormat::Count> declarations{};
    // Not owned: built-in shaders belong to builtInShaders, others to whoever called LoadShader.
    ShaderDX9* currentShader = nullptr;
    // OnLost sets this back to None through SetVertexFormat.
    int currentVertexFormat = VertexFormat::None;
    bool paletteBound = false;
    // Not owned, one entry per stage, null at the start; the textures belong to the callers of
    // CreateTexture.
    std::array<RenderTextureDX9*, StageCount> boundTextures{};
};

} // namespace Kavo
