#include "Kavo/render/VertexBuffer.h"

#include "Kavo/render/GeometryBatch.h"
#include "Kavo/render/RenderDevice.h"

namespace Kavo
{

VertexBuffer::VertexBuffer(RenderDevice& device, unsigned vertexCapacity, unsigned indexCapacity)
    : device(device), vertexCapacity(vertexCapacity), indexCapacity(indexCapacity)
{
    device.AddListener(this);
}

VertexBuffer::~VertexBuffer()
{
    device.RemoveListener(this);
}

bool VertexBuffer::CanAppend(const GeometryBatch& batch) const
{
    const PrimitiveDescriptor& batchDescriptor = batch.GetDescriptor();
    if (batchDescriptor != descriptor)
        return false;
    if (usedVertexBytes != 0 && PrimitiveDescriptor::IsStrip(descriptor.type))
        return false;
    if (std::uint64_t(usedVertexBytes) + batch.GetVertexBytes() > vertexCapacity)
        return false;
    return !descriptor.indexed || std::uint64_t(usedIndexBytes) + batch.GetIndexBytes() <= indexCapacity;
}

bool VertexBuffer::TryAppend(const GeometryBatch& batch)
{
    if (!locked || !CanAppend(batch))
        return false;
    Append(batch);
    return true;
}

void VertexBuffer::Begin(const GeometryBatch& batch)
{
    if (locked)
        return;
    descriptor = batch.GetDescriptor();
    Lock();
    locked = true;
}

void VertexBuffer::End()
{
    if (!locked)
        return;
    Unlock();
    locked = false;
}

} // namespace Kavo
