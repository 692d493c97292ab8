#pragma once

#include "Kavo/render/PrimitiveDescriptor.h"
#include "Kavo/render/RenderDeviceListener.h"

namespace Kavo
{

class GeometryBatch;

// The dynamic vertex and index buffer the render system batches into. A run starts with Begin (which
// locks and empties the buffer for one descriptor), takes batches with TryAppend and ends with End before
// the device draws it. Used byte counts never exceed the capacities.
class VertexBuffer : public RenderDeviceListener
{
public:
    VertexBuffer(RenderDevice& device, unsigned vertexCapacity, unsigned indexCapacity);
    ~VertexBuffer() override;

    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    bool CanAppend(const GeometryBatch& batch) const;
    bool TryAppend(const GeometryBatch& batch);
    void Begin(const GeometryBatch& batch);
    void End();

    const PrimitiveDescriptor& GetDescriptor() const { return descriptor; }
    unsigned GetVertexCapacity() const { return vertexCapacity; }
    unsigned GetIndexCapacity() const { return indexCapacity; }
    unsigned GetUsedVertexBytes() const { return usedVertexBytes; }
    unsigned GetUsedIndexBytes() const { return usedIndexBytes; }
    bool IsLocked() const { return locked; }

protected:
    virtual void Lock() = 0;
    virtual void Append(const GeometryBatch& batch) = 0;
    virtual void Unlock() = 0;

    RenderDevice& device;
    unsigned vertexCapacity;
    unsigned usedVertexBytes = 0;
    unsigned indexCapacity;
    unsigned usedIndexBytes = 0;
    PrimitiveDescriptor descriptor;
    bool locked = false;
};

} // namespace Kavo
