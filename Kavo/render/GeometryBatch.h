#pragma once

#include "Kavo/render/PrimitiveDescriptor.h"
#include "Kavo/resources/MemoryStream.h"

#include <cstdint>

namespace Kavo
{

// One draw in preparation: its descriptor, the vertex bytes and the 16-bit indices, which count from the
// batch's first vertex. The streams keep their allocation when emptied, so a steady frame allocates nothing.
class GeometryBatch
{
public:
    GeometryBatch() = default;
    GeometryBatch(const GeometryBatch&) = delete;
    GeometryBatch& operator=(const GeometryBatch&) = delete;

    void Clear();
    // A different descriptor empties both streams; the same one keeps them.
    void SetDescriptor(const PrimitiveDescriptor& newDescriptor);
    const PrimitiveDescriptor& GetDescriptor() const { return descriptor; }

    void AppendVertices(const void* vertices, std::uint32_t bytes) { vertexStream.Write(vertices, bytes); }
    void AppendIndices(const std::uint16_t* indices, std::uint32_t count) { indexStream.Write(indices, count * 2); }

    std::uint32_t GetVertexBytes() const { return vertexStream.GetSize(); }
    std::uint32_t GetIndexBytes() const { return indexStream.GetSize(); }
    const unsigned char* GetVertexData() const { return vertexStream.GetData(); }
    const unsigned char* GetIndexData() const { return indexStream.GetData(); }
    unsigned GetVertexCount() const { return descriptor.GetVertexCount(GetVertexBytes()); }
    unsigned GetPrimitiveCount() const { return descriptor.GetPrimitiveCount(GetVertexBytes(), GetIndexBytes()); }

    MemoryStream& GetVertexStream() { return vertexStream; }
    MemoryStream& GetIndexStream() { return indexStream; }

private:
    PrimitiveDescriptor descriptor;
    MemoryStream vertexStream;
    MemoryStream indexStream;
};

} // namespace Kavo
