#pragma once

// A texture of one level in A8R8G8B8, X8R8G8B8 or L8. Managed and system-memory textures keep a copy of their
// pixels that LockRect hands out and UnlockRect uploads; render-target textures live in GL only and are drawn
// into through their level surface.

#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

namespace KavoD3D9
{

class Device9;
class Surface9;

class Texture9 : public RefCounted<IDirect3DTexture9>
{
public:
    // Null (with *result set) for formats, usages and level counts the stand-in does not support.
    static Texture9* Create(Device9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool, HRESULT* result);

    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    unsigned GlTexture() const { return glTexture; }

private:
    Texture9(Device9* device, const D3DSURFACE_DESC& desc);
    ~Texture9() override;

    void AllocateGlStorage();
    void Upload();
    UINT BytesPerPixel() const { return desc.Format == D3DFMT_L8 ? 1 : 4; }

    Device9* device;
    D3DSURFACE_DESC desc;
    unsigned glTexture = 0;
    Surface9* level = nullptr;
    std::vector<unsigned char> pixels;
    bool locked = false;
};

} // namespace KavoD3D9
