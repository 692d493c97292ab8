#include "Kavo/render/VertexBufferDX9.h"

#include "Kavo/render/GeometryBatch.h"
#include "Kavo/render/RenderDeviceDX9.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace Kavo
{

VertexBufferDX9::VertexBufferDX9(RenderDeviceDX9& device, unsigned vertexCapacity, unsigned indexCapacity)
    : VertexBuffer(device, vertexCapacity, indexCapacity), deviceDX9(device), runVertices(vertexCapacity),
      runIndices(indexCapacity)
{
    if (!device.IsLost())
        CreateBuffers();
}

VertexBufferDX9::~VertexBufferDX9()
{
    ReleaseBuffers();
}

void VertexBufferDX9::OnDeviceLost(RenderDevice&)
{
    ReleaseBuffers();
}

void VertexBufferDX9::OnDeviceReset(RenderDevice&)
{
    CreateBuffers();
}

void VertexBufferDX9::CreateBuffers()
{
    ReleaseBuffers();
    IDirect3DDevice9* device = deviceDX9.GetDirect3DDevice();
    device->CreateVertexBuffer(vertexCapacity, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                               &vertexBuffer, nullptr);
    device->CreateIndexBuffer(indexCapacity, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                              &indexBuffer, nullptr);
}

// A run that was open when the device went is emptied: its geometry went with the buffers.
void VertexBufferDX9::ReleaseBuffers()
{
    collecting = false;
    usedVertexBytes = 0;
    usedIndexBytes = 0;
    if (indexBuffer)
        std::exchange(indexBuffer, nullptr)->Release();
    if (vertexBuffer)
        std::exchange(vertexBuffer, nullptr)->Release();
}

void VertexBufferDX9::Lock()
{
    usedVertexBytes = 0;
    usedIndexBytes = 0;
    collecting = vertexBuffer != nullptr;
}

void VertexBufferDX9::Append(const GeometryBatch& batch)
{
    // Without buffers (the device is lost) the batch is dropped.
    if (!collecting || (descriptor.indexed && !indexBuffer))
        return;
    if (descriptor.indexed)
    {
        const std::uint16_t base = static_cast<std::uint16_t>(descriptor.GetVertexCount(usedVertexBytes));
        const unsigned count = batch.GetIndexBytes() / 2;
        const unsigned char* source = batch.GetIndexData();
        unsigned char* destination = runIndices.data() + usedIndexBytes;
        for (unsigned i = 0; i < count; ++i)
        {
            std::uint16_t index;
            std::memcpy(&index, source + i * 2, 2);
            index = static_cast<std::uint16_t>(index + base);
            std::memcpy(destination + i * 2, &index, 2);
        }
        usedIndexBytes += count * 2;
    }
    if (batch.GetVertexBytes() > 0)
        std::memcpy(runVertices.data() + usedVertexBytes, batch.GetVertexData(), batch.GetVertexBytes());
    usedVertexBytes += batch.GetVertexBytes();
}

namespace
{

template <class Buffer>
void CopyInto(Buffer* buffer, const std::vector<unsigned char>& bytes, unsigned count)
{
    void* data = nullptr;
    if (count == 0 || FAILED(buffer->Lock(0, count, &data, D3DLOCK_DISCARD)))
        return;
    std::memcpy(data, bytes.data(), count);
    buffer->Unlock();
}

} // namespace

void VertexBufferDX9::Unlock()
{
    if (!collecting)
        return;
    collecting = false;
    CopyInto(vertexBuffer, runVertices, usedVertexBytes);
    if (indexBuffer)
        CopyInto(indexBuffer, runIndices, usedIndexBytes);
}

} // namespace Kavo
