#pragma once

#include "Kavo/render/VertexBuffer.h"

#include "platform/d3d9/d3d9.h"

#include <vector>

namespace Kavo
{

class RenderDeviceDX9;

// The batch buffer in Direct3D's default pool: dynamic, write-only. A run collects its batches in memory of
// the buffer's capacities and copies them in at its end, locking (with DISCARD) only the bytes it used, so a
// short run uploads little. Its buffers exist only while the device is ready. While they are gone, a run takes
// no geometry.
class VertexBufferDX9 : public VertexBuffer
{
public:
    VertexBufferDX9(RenderDeviceDX9& device, unsigned vertexCapacity, unsigned indexCapacity);
    ~VertexBufferDX9() override;

    void OnDeviceLost(RenderDevice& device) override;
    void OnDeviceReset(RenderDevice& device) override;

    IDirect3DVertexBuffer9* GetVertexBuffer() const { return vertexBuffer; }
    IDirect3DIndexBuffer9* GetIndexBuffer() const { return indexBuffer; }

protected:
    void Lock() override;
    void Append(const GeometryBatch& batch) override;
    void Unlock() override;

private:
    void CreateBuffers();
    void ReleaseBuffers();

    RenderDeviceDX9& deviceDX9;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    std::vector<unsigned char> runVertices;
    std::vector<unsigned char> runIndices;
    bool collecting = false;
};

} // namespace Kavo
