#pragma once

// IDirect3DDevice9 on an OpenGL 3.3 core context of the device window.
//
// When the window's frame buffer has the presentation size and formats, the back buffer and the automatic
// depth-stencil surface are the window's own buffers and Present only swaps. Otherwise (and from the first use
// the window's buffers cannot serve, such as the back buffer with another depth-stencil surface, or a window
// resized without Reset) the back buffer is an off-screen frame buffer of the presentation size, scaled to the
// window by Present. The window's size is that of its real frame buffer: under the offscreen driver the window
// surface keeps the size it was made with, whatever size SDL reports for the window.
// Off-screen colour buffers hold Direct3D's top row in GL's row 0 (vertex programs flip y), so their viewport,
// scissor and read-back rows need no conversion; the window's buffer is upright, its rows are converted.
// Resources keep a reference to their device and tell it when they die, so the device never keeps a reference
// to what is bound.

#include "platform/d3d9/PipelineState.h"
#include "platform/d3d9/ProgramCache.h"
#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/Shader9.h"
#include "platform/d3d9/d3d9.h"

#include <SDL.h>

#include <array>
#include <vector>

namespace KavoD3D9
{

class Surface9;
class Texture9;
class VertexDeclaration9;
template <class Interface, unsigned Target>
class Buffer9;

class Device9 : public RefCounted<IDirect3DDevice9>
{
public:
    static constexpr unsigned StageCount = 16;
    static constexpr unsigned VertexRegisterCount = 256;
    static constexpr unsigned PixelRegisterCount = 32;
    static constexpr unsigned IntegerRegisterCount = 16;

    // Null (with *result set) when the window has no GL context or the parameters are not supported.
    static Device9* Create(IDirect3D9* direct3D, SDL_Window* window, D3DPRESENT_PARAMETERS& parameters,
                           HRESULT* result);

    // Bookkeeping of the resources (Direct3D requires default-pool ones to be gone before Reset).
    void ResourceCreated(D3DPOOL pool);
    void ResourceDestroyed(D3DPOOL pool);
    // Unbinds an object that is being destroyed from every slot that holds it.
    void Forget(const void* object);
    // Drops the linked programs that use a GL shader that is being deleted.
    void ForgetProgramsOf(unsigned glShader);
    // Fills new colour or depth-stencil storage with zero colour, depth 1 and stencil 0.
    void InitializeStorage(unsigned glTexture, unsigned glRenderbuffer);
    void Lose(unsigned lostChecks);
    bool BackBufferInWindow() const { return backBufferInWindow; }

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* destination, HWND window, const RGNDATA* dirty) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* shared) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;

    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertexIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride) override;

    HRESULT CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT vector4Count) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT vector4Count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT vector4Count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT vector4Count) override;

private:
    enum class Status
    {
        Ready,
        Lost,
        NotReset,
    };

    using VertexBuffer = Buffer9<IDirect3DVertexBuffer9, 0x8892>;
    using IndexBuffer = Buffer9<IDirect3DIndexBuffer9, 0x8893>;

    Device9(IDirect3D9* direct3D, SDL_Window* window, SDL_GLContext context);
    ~Device9() override;

    static HRESULT CompleteParameters(SDL_Window* window, D3DPRESENT_PARAMETERS& parameters);
    void CreateSwapChain();
    void ApplyPresentation();
    void ResetStates();
    bool HasBlockingResources() const;

    // True when the window's frame buffer has the back buffer's size and formats.
    bool WindowFitsBackBuffer() const;
    void InitializeWindowStorage();
    // Gives the back buffer and the automatic depth-stencil surface storage of their own, with their contents.
    void MoveBackBufferOutOfWindow();
    void AttachTargets();
    void BindDrawFramebuffer();
    // GL's bottom-up row of a top-down rectangle in the current render target.
    LONG GlRow(LONG top, LONG height) const;
    void ApplyViewport();
    void ApplyScissorRect();
    void SurfaceRect(const Surface9* surface, RECT& rect) const;
    void ClearRect(const RECT& rect, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    void AttachForReading(const Surface9* surface);

    // False when nothing can be drawn (device not ready, no declaration or no shader pair).
    bool PrepareDraw(unsigned arrayBuffer, std::size_t vertexOffset, UINT stride);
    void BindVertexAttributes(std::size_t vertexOffset, UINT stride);
    void BindTextures();
    void UploadStreamVertices(const void* vertices, std::size_t bytes);

    IDirect3D9* direct3D;
    SDL_Window* window;
    SDL_GLContext context;
    D3DPRESENT_PARAMETERS presentation{};
    bool madeFullScreen = false;

    Status status = Status::Ready;
    unsigned lostChecksLeft = 0;
    bool inScene = false;
    unsigned defaultPoolResources = 0;

    bool backBufferInWindow = false;
    Surface9* backBuffer = nullptr;
    Surface9* autoDepthStencil = nullptr;
    Surface9* renderTarget = nullptr;
    Surface9* depthStencil = nullptr;
    D3DVIEWPORT9 viewport{};
    RECT scissorRect{};

    PipelineState pipeline;
    ProgramCache programs;
    std::array<Texture9*, StageCount> textures{};
    VertexDeclaration9* declaration = nullptr;
    VertexBuffer* streamSource = nullptr;
    UINT streamOffset = 0;
    UINT streamStride = 0;
    IndexBuffer* indices = nullptr;
    VertexShader9* vertexShader = nullptr;
    PixelShader9* pixelShader = nullptr;
    std::vector<float> vertexConstants;
    std::vector<float> pixelConstants;
    std::vector<int> vertexIntegers;
    std::vector<int> pixelIntegers;

    unsigned drawFramebuffer = 0;
    unsigned readFramebuffer = 0;
    unsigned vertexArray = 0;
    unsigned streamVertexBuffer = 0;
    unsigned streamIndexBuffer = 0;
};

} // namespace KavoD3D9
