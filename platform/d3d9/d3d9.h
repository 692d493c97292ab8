/*
 * Declares a subset of the Direct3D 9 interfaces as abstract structs, so that calling code depends
 * on these and not on the classes behind them. Use starts at Direct3DCreate9, whose object lists
 * display modes and creates the device; the device then creates the resources, takes them as
 * current state and draws with that state. Most results come back through pointer parameters, with
 * an HRESULT telling whether they were filled in.
 */
#pragma once

// The Direct3D 9 interfaces the render device calls, implemented on OpenGL 3.3 core.
// Objects are reference counted: each creator hands out one reference, Release drops it.
// A device and everything it made must be used on the thread that created the device.

#include "platform/d3d9/d3d9types.h"

struct IUnknown
{
    virtual DWORD AddRef() = 0;
    // The caller must stop using its pointer after giving up its own reference, whatever count
    // comes back: a device-owned surface can report 0 and still exist.
    virtual DWORD Release() = 0;

protected:
    // Being protected, it keeps callers from deleting through an interface pointer; Release is
    // their only way to let go.
    virtual ~IUnknown() = default;
};

struct IDirect3DSurface9 : IUnknown
{
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // Only system-memory surfaces can be locked; rows are top-down.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

// Adds nothing of its own, but gives SetTexture a parameter type that is not tied to
// two-dimensional textures.
struct IDirect3DBaseTexture9 : IUnknown
{
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9
{
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // The surface comes with a reference that the caller must release, and it counts on the
    // texture.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
    // A null rectangle locks the whole level. Otherwise pBits points at the rectangle's first
    // pixel while Pitch still spans a full texture row, so step from row to row by Pitch.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

struct IDirect3DVertexBuffer9 : IUnknown
{
    // In Direct3D 9, offset and size are in bytes, and 0 for both asks for the whole buffer.
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

struct IDirect3DIndexBuffer9 : IUnknown
{
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

struct IDirect3DVertexDeclaration9 : IUnknown
{
};

struct IDirect3DVertexShader9 : IUnknown
{
};

struct IDirect3DPixelShader9 : IUnknown
{
};

struct IDirect3DDevice9 : IUnknown
{
    // In Direct3D 9 the answer is D3DERR_DEVICELOST while the device cannot be restored and
    // D3DERR_DEVICENOTRESET once Reset may be tried.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
    // Direct3D 9 expects the application to release its default-pool resources first; managed and
    // system-memory ones may stay.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT Present(const RECT* source, const RECT* destination, HWND window, const RGNDATA* dirty) = 0;

    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE* shared) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE* shared) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                              IDirect3DSurface9** surface, HANDLE* shared) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE* shared) = 0;
    // The way to read rendered pixels: a colour buffer has no memory to lock, so its content is
    // copied to a system-memory surface and read there through LockRect.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) = 0;

    virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
    // As is usual in Direct3D, the surface is returned with a reference added, so each successful
    // call needs a Release.
    virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // In Direct3D 9, a count of 0 with null rectangles clears the whole viewport.
    virtual HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetScissorRect(const RECT* rect) = 0;
    // Values travel as raw DWORDs; by Direct3D convention a state of type float is passed as its
    // bit pattern, not converted to an integer.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;

    // The array carries no length, so it must end with D3DDECL_END or reading runs past it.
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    // Offset and stride are in bytes. VertexDeclaration9 accepts elements of stream 0 only.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;

    // Counts primitives, not vertices: two triangles read 6 vertices as a list but 4 as a strip.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // baseVertex is added to each index, so index 3 with a base of 100 fetches vertex 103.
    // minVertexIndex and vertexCount describe the range of indices before that addition.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertexIndex,
                                         UINT vertexCount, UINT startIndex, UINT primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                    UINT stride) = 0;
    // Both arrays come straight from the caller's memory, so the index format has to be passed
    // along: a bare pointer does not tell 16-bit indices from 32-bit ones.
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                                           UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, UINT stride) = 0;

    // Shader code is what D3DXCompileShader produced.
    virtual HRESULT CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    // Start and count are in registers of four floats: start 4 with count 2 reads 8 floats and
    // sets c4 and c5.
    virtual HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT vector4Count) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT vector4Count) = 0;
    // Integer constants have registers of their own in Direct3D, so i0 and c0 do not overlap.
    virtual HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT vector4Count) = 0;
    virtual HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT vector4Count) = 0;
};

struct IDirect3D9 : IUnknown
{
    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    // Valid modes run from 0 to one less than GetAdapterModeCount reports for the same format.
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DVertexDeclaration9* LPDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9* LPDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9* LPDIRECT3DPIXELSHADER9;

// Null when SDL's video subsystem cannot start or the version is not D3D_SDK_VERSION.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
