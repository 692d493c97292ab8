/*
 * Ties each vertex or index buffer to its device for as long as it lives, and moves bytes from the
 * memory copy to GL. Lock and Unlock must alternate: a second Lock, or an Unlock without one, is
 * refused.
 */
#include "platform/d3d9/Buffer9.h"

#include "platform/d3d9/Device9.h"
#include "platform/d3d9/GlFunctions.h"

namespace KavoD3D9
{

template <class Interface, unsigned GlTarget>
Buffer9<Interface, GlTarget>::Buffer9(Device9* device, UINT length, DWORD usage, D3DPOOL pool, D3DFORMAT format)
    : device(device), pool(pool), format(format), memory(length, 0)
{
    device->AddRef();
    device->ResourceCreated(pool);
    Gl().GenBuffers(1, &glBuffer);
    Gl().BindBuffer(GlTarget, glBuffer);
    Gl().BufferData(GlTarget, length, memory.data(),
                    (usage & D3DUSAGE_DYNAMIC) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

template <class Interface, unsigned GlTarget>
Buffer9<Interface, GlTarget>::~Buffer9()
{
    // The device drops its bindings to this buffer before the GL name goes; its reference is
    // released last, since the calls above still use it.
    device->Forget(this);
    Gl().DeleteBuffers(1, &glBuffer);
    device->ResourceDestroyed(pool);
    device->Release();
}

template <class Interface, unsigned GlTarget>
HRESULT Buffer9<Interface, GlTarget>::Lock(UINT offset, UINT size, void** data, DWORD)
{
    if (!data || locked)
        return D3DERR_INVALIDCALL;
    if (size == 0 && offset == 0)
        size = Length();
    // Subtracting avoids overflow in offset + size: of 100 bytes, offset 90 leaves 10, so size 20
    // is refused.
    if (offset > Length() || size > Length() - offset)
        return D3DERR_INVALIDCALL;
    locked = true;
    lockedOffset = offset;
    lockedSize = size;
    *data = memory.data() + offset;
    return D3D_OK;
}

template <class Interface, unsigned GlTarget>
HRESULT Buffer9<Interface, GlTarget>::Unlock()
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    GlFunctions& gl = Gl();
    gl.BindBuffer(GlTarget, glBuffer);
    gl.BufferSubData(GlTarget, lockedOffset, lockedSize, memory.data() + lockedOffset);
    return D3D_OK;
}

// The members are defined here, so both kinds are instantiated here.
template class Buffer9<IDirect3DVertexBuffer9, GL_ARRAY_BUFFER>;
template class Buffer9<IDirect3DIndexBuffer9, GL_ELEMENT_ARRAY_BUFFER>;

} // namespace KavoD3D9
