#pragma once

// A surface: a colour buffer (GL texture), a depth-stencil buffer (GL renderbuffer, 24-bit depth, 8-bit stencil)
// or system memory that read-back copies into.
//
// The device's back buffer and automatic depth-stencil surface may live in the window's own frame buffer
// instead (InWindow): they then have no GL object of their own.
//
// Who owns it decides its lifetime: the device owns its back buffer and automatic depth-stencil surface (their
// count only tells the device whether the application still holds them); a texture owns its level (references
// go to the texture); a stand-alone surface is deleted by its last Release.

#include "platform/d3d9/d3d9.h"

#include <vector>

namespace KavoD3D9
{

class Device9;

class Surface9 : public IDirect3DSurface9
{
public:
    enum class Owner
    {
        Device,
        Container,
        Self,
    };

    static Surface9* CreateColorBuffer(Device9* device, Owner owner, UINT width, UINT height, D3DFORMAT format);
    static Surface9* CreateDepthStencil(Device9* device, Owner owner, UINT width, UINT height, D3DPOOL pool);
    static Surface9* CreateSystemMemory(Device9* device, UINT width, UINT height, D3DFORMAT format);
    static Surface9* CreateTextureLevel(Device9* device, IUnknown* container, unsigned glTexture,
                                        const D3DSURFACE_DESC& desc);
    // For the owners that delete their surfaces themselves (device and texture).
    static void Destroy(Surface9* surface);

    DWORD AddRef() override;
    DWORD Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    const D3DSURFACE_DESC& Desc() const { return desc; }
    bool IsRenderTarget() const { return (desc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsDepthStencil() const { return (desc.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }
    bool InWindow() const { return inWindow; }
    unsigned GlTexture() const { return glTexture; }
    unsigned GlRenderbuffer() const { return glRenderbuffer; }
    unsigned char* Memory() { return memory.data(); }
    // References the application holds to a device-owned surface.
    DWORD ApplicationReferences() const { return references; }
    // New storage of another size for the device's own surfaces (Reset): a GL object of their own, or the
    // window's frame buffer.
    void Resize(UINT width, UINT height, D3DFORMAT format, bool inWindow);

private:
    Surface9(Device9* device, Owner owner, const D3DSURFACE_DESC& desc);
    ~Surface9();
    Surface9(const Surface9&) = delete;
    Surface9& operator=(const Surface9&) = delete;

    void AllocateGlStorage();
    void ReleaseGlStorage();

    Device9* device;
    Owner owner;
    IUnknown* container = nullptr;
    D3DSURFACE_DESC desc;
    bool inWindow = false;
    unsigned glTexture = 0;
    unsigned glRenderbuffer = 0;
    bool ownsGlTexture = false;
    std::vector<unsigned char> memory;
    bool locked = false;
    DWORD references = 0;
};

} // namespace KavoD3D9
