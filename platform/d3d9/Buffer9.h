#pragma once

// A vertex or index buffer: a GL buffer with a copy in memory that Lock hands out. Unlock uploads the locked
// range into the GL buffer's storage, which is made once: GL orders the upload after the draws that read the
// old contents, so a D3DLOCK_DISCARD needs nothing more, and a lock of a few bytes uploads only those.

#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

namespace KavoD3D9
{

class Device9;

template <class Interface, unsigned GlTarget>
class Buffer9 : public RefCounted<Interface>
{
public:
    Buffer9(Device9* device, UINT length, DWORD usage, D3DPOOL pool, D3DFORMAT format);

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;

    unsigned GlBuffer() const { return glBuffer; }
    UINT Length() const { return static_cast<UINT>(memory.size()); }
    D3DFORMAT Format() const { return format; }

private:
    ~Buffer9() override;

    Device9* device;
    D3DPOOL pool;
    D3DFORMAT format;
    unsigned glBuffer = 0;
    std::vector<unsigned char> memory;
    bool locked = false;
    UINT lockedOffset = 0;
    UINT lockedSize = 0;
};

} // namespace KavoD3D9
