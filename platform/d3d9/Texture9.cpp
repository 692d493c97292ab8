/*
 * Creates single-level textures held in GL, with a copy of the pixels in memory for pools other
 * than the default one. Create checks the request, then the constructor allocates the GL texture
 * and wraps it in a level surface. Writes go through LockRect into the copy, and UnlockRect sends
 * them to GL. The level surface shares this object's reference count, so a reference to either
 * keeps both alive.
 */
#include "platform/d3d9/Texture9.h"

#include "platform/d3d9/Device9.h"
#include "platform/d3d9/GlFunctions.h"
#include "platform/d3d9/Surface9.h"

namespace KavoD3D9
{
namespace
{

// L8 can be sampled but not rendered to. Without the render-target flag, D3DUSAGE_DYNAMIC is the
// only usage bit let through.
bool IsSupported(DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    const bool colour = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
    if (!colour && format != D3DFMT_L8)
        return false;
    if ((usage & D3DUSAGE_RENDERTARGET) != 0)
        return colour && pool == D3DPOOL_DEFAULT;
    return (usage & ~D3DUSAGE_DYNAMIC) == 0 && pool != D3DPOOL_SCRATCH;
}

} // namespace

Texture9* Texture9::Create(Device9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                           D3DPOOL pool, HRESULT* result)
{
    GLint maxSize = 0;
    Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A level count of 0, which asks Direct3D for a full mip chain, is refused like the other
    // counts.
    if (width == 0 || height == 0 || width > static_cast<UINT>(maxSize) || height > static_cast<UINT>(maxSize) ||
        levels != 1 || !IsSupported(usage, format, pool))
    {
        *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Width = width;
    desc.Height = height;
    *result = D3D_OK;
    return new Texture9(device, desc);
}

Texture9::Texture9(Device9* device, const D3DSURFACE_DESC& desc) : device(device), desc(desc)
{
    device->AddRef();
    device->ResourceCreated(desc.Pool);
    // The GL name has to exist before the level surface is made, because the surface takes a copy
    // of it.
    AllocateGlStorage();
    level = Surface9::CreateTextureLevel(device, this, glTexture, desc);
    if ((desc.Usage & D3DUSAGE_RENDERTARGET) != 0)
        device->InitializeStorage(glTexture, 0);
    else if (desc.Pool != D3DPOOL_DEFAULT)
        pixels.assign(static_cast<std::size_t>(desc.Width) * desc.Height * BytesPerPixel(), 0);
}

Texture9::~Texture9()
{
    device->Forget(this);
    // Destroying the level leaves the GL texture alone, as the level only borrows it. The device
    // is released last because it is needed until then.
    Surface9::Destroy(level);
    Gl().DeleteTextures(1, &glTexture);
    device->ResourceDestroyed(desc.Pool);
    device->Release();
}

void Texture9::AllocateGlStorage()
{
    GlFunctions& gl = Gl();
    gl.GenTextures(1, &glTexture);
    gl.BindTexture(GL_TEXTURE_2D, glTexture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (desc.Format == D3DFMT_L8)
    {
        // The single byte is stored in the red channel, and the swizzle spreads it: a texel of 255
        // samples as (1, 1, 1, 1) and one of 0 as (0, 0, 0, 1).
        const GLint luminance[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        gl.TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, luminance);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, desc.Width, desc.Height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        return;
    }
    // X8R8G8B8 ignores the fourth byte: it samples as opaque.
    if (desc.Format == D3DFMT_X8R8G8B8)
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, desc.Width, desc.Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
}

HRESULT Texture9::GetLevelDesc(UINT levelIndex, D3DSURFACE_DESC* out)
{
    if (levelIndex != 0 || !out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

HRESULT Texture9::GetSurfaceLevel(UINT levelIndex, IDirect3DSurface9** surface)
{
    if (levelIndex != 0 || !surface)
        return D3DERR_INVALIDCALL;
    // This reference lands on the texture itself, so the caller's surface stays valid after the
    // texture pointer is released.
    level->AddRef();
    *surface = level;
    return D3D_OK;
}

HRESULT Texture9::LockRect(UINT levelIndex, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD)
{
    if (levelIndex != 0 || !lockedRect || pixels.empty() || locked)
        return D3DERR_INVALIDCALL;
    const INT pitch = static_cast<INT>(desc.Width * BytesPerPixel());
    std::size_t offset = 0;
    if (rect)
    {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > desc.Width || static_cast<UINT>(rect->bottom) > desc.Height)
            return D3DERR_INVALIDCALL;
        // For an L8 texture 5 wide, left 3 and top 2 give 2 * 5 + 3 = 13; with four bytes per
        // pixel it is 2 * 20 + 12 = 52.
        offset = static_cast<std::size_t>(rect->top) * pitch + static_cast<std::size_t>(rect->left) * BytesPerPixel();
    }
    lockedRect->Pitch = pitch;
    lockedRect->pBits = pixels.data() + offset;
    locked = true;
    return D3D_OK;
}

HRESULT Texture9::UnlockRect(UINT levelIndex)
{
    if (levelIndex != 0 || !locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    // The whole image is sent, even when only a rectangle was locked, since the rectangle is not
    // remembered.
    Upload();
    return D3D_OK;
}

void Texture9::Upload()
{
    GlFunctions& gl = Gl();
    gl.BindTexture(GL_TEXTURE_2D, glTexture);
    // Rows follow each other without padding. Under GL's default alignment of 4, an L8 row of 5
    // bytes would be taken as 8 and the image would shear.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = desc.Format == D3DFMT_L8 ? GL_RED : GL_BGRA;
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, desc.Width, desc.Height, format, GL_UNSIGNED_BYTE, pixels.data());
}

} // namespace KavoD3D9
