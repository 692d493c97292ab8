/*
 * Implements surfaces over three kinds of storage: a GL texture for colour, a GL renderbuffer for
 * depth-stencil and a byte vector for system memory. The factories fill in the description first,
 * because AllocateGlStorage picks and sizes the GL object from it. A texture level borrows the GL
 * texture of its container and forwards its reference count there. A self-owned surface holds a
 * reference on the device and is counted there by pool, which the destructor undoes.
 */
#include "platform/d3d9/Surface9.h"

#include "platform/d3d9/Device9.h"
#include "platform/d3d9/GlFunctions.h"

namespace KavoD3D9
{
namespace
{

D3DSURFACE_DESC Describe(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool)
{
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    desc.Width = width;
    desc.Height = height;
    return desc;
}

} // namespace

Surface9* Surface9::CreateColorBuffer(Device9* device, Owner owner, UINT width, UINT height, D3DFORMAT format)
{
    Surface9* surface =
        new Surface9(device, owner, Describe(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT));
    surface->AllocateGlStorage();
    return surface;
}

Surface9* Surface9::CreateDepthStencil(Device9* device, Owner owner, UINT width, UINT height, D3DPOOL pool)
{
    Surface9* surface =
        new Surface9(device, owner, Describe(width, height, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL, pool));
    surface->AllocateGlStorage();
    return surface;
}

Surface9* Surface9::CreateSystemMemory(Device9* device, UINT width, UINT height, D3DFORMAT format)
{
    Surface9* surface = new Surface9(device, Owner::Self, Describe(width, height, format, 0, D3DPOOL_SYSTEMMEM));
    // Four bytes per pixel whatever the format, which is what the pitch in LockRect relies on.
    surface->memory.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return surface;
}

Surface9* Surface9::CreateTextureLevel(Device9* device, IUnknown* container, unsigned glTexture,
                                       const D3DSURFACE_DESC& desc)
{
    Surface9* surface = new Surface9(device, Owner::Container, desc);
    surface->container = container;
    surface->glTexture = glTexture;
    return surface;
}

void Surface9::Destroy(Surface9* surface)
{
    delete surface;
}

// A self-owned surface starts with its creator's reference. The others start at 0, because their
// owner ends them through Destroy and not through the count.
Surface9::Surface9(Device9* device, Owner owner, const D3DSURFACE_DESC& desc)
    : device(device), owner(owner), desc(desc), references(owner == Owner::Self ? 1 : 0)
{
    if (owner == Owner::Self)
    {
        device->AddRef();
        device->ResourceCreated(desc.Pool);
    }
}

Surface9::~Surface9()
{
    // The device drops its pointers to this surface while the GL names still exist. The device
    // reference goes last, since giving it up may end the device that the earlier steps use.
    device->Forget(this);
    ReleaseGlStorage();
    if (owner == Owner::Self)
    {
        device->ResourceDestroyed(desc.Pool);
        device->Release();
    }
}

DWORD Surface9::AddRef()
{
    if (owner == Owner::Container)
        return container->AddRef();
    return ++references;
}

DWORD Surface9::Release()
{
    if (owner == Owner::Container)
        return container->Release();
    // A device-owned surface lives on at count 0, so a further Release can arrive here; without
    // this test the unsigned count would wrap round.
    if (references == 0)
        return 0;
    // Kept in a local because the member is gone after delete this.
    const DWORD left = --references;
    if (left == 0 && owner == Owner::Self)
        delete this;
    return left;
}

HRESULT Surface9::GetDesc(D3DSURFACE_DESC* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

HRESULT Surface9::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD)
{
    // Surfaces backed by GL have no bytes in memory and are refused here. A second lock fails
    // until UnlockRect.
    if (!lockedRect || memory.empty() || locked)
        return D3DERR_INVALIDCALL;
    const INT pitch = static_cast<INT>(desc.Width * 4);
    std::size_t offset = 0;
    if (rect)
    {
        // Right and bottom are exclusive. Negative left and top are ruled out first, so right and
        // bottom are positive by the time they are cast to UINT.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > desc.Width || static_cast<UINT>(rect->bottom) > desc.Height)
            return D3DERR_INVALIDCALL;
        // With a width of 100 the pitch is 400, so a rectangle at left 3, top 2 starts at 2 * 400
        // + 3 * 4 = 812.
        offset = static_cast<std::size_t>(rect->top) * pitch + static_cast<std::size_t>(rect->left) * 4;
    }
    lockedRect->Pitch = pitch;
    lockedRect->pBits = memory.data() + offset;
    locked = true;
    return D3D_OK;
}

HRESULT Surface9::UnlockRect()
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
}

void Surface9::Resize(UINT width, UINT height, D3DFORMAT format, bool inWindowFrameBuffer)
{
    // The old GL object goes before the description changes. Usage stays as it was, so the new
    // storage is of the same kind; in the window both GL names remain 0.
    ReleaseGlStorage();
    desc.Width = width;
    desc.Height = height;
    desc.Format = format;
    inWindow = inWindowFrameBuffer;
    if (!inWindow)
        AllocateGlStorage();
}

void Surface9::AllocateGlStorage()
{
    GlFunctions& gl = Gl();
    if (IsDepthStencil())
    {
        gl.GenRenderbuffers(1, &glRenderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, glRenderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, desc.Width, desc.Height);
        device->InitializeStorage(0, glRenderbuffer);
        return;
    }
    // An X8R8G8B8 buffer has no alpha to blend with or read back: it reads as opaque.
    const GLint internalFormat = desc.Format == D3DFMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
    gl.GenTextures(1, &glTexture);
    gl.BindTexture(GL_TEXTURE_2D, glTexture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, desc.Width, desc.Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists. With GL's default maximum level the texture would count as incomplete
    // under a mipmapping filter.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    ownsGlTexture = true;
    device->InitializeStorage(glTexture, 0);
}

void Surface9::ReleaseGlStorage()
{
    if (glRenderbuffer != 0)
        Gl().DeleteRenderbuffers(1, &glRenderbuffer);
    // A texture level carries a borrowed name, which Texture9 deletes itself.
    if (ownsGlTexture && glTexture != 0)
        Gl().DeleteTextures(1, &glTexture);
    glRenderbuffer = 0;
    glTexture = 0;
    ownsGlTexture = false;
}

} // namespace KavoD3D9
