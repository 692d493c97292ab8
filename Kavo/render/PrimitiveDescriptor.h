#pragma once

#include "Kavo/render/RenderDeviceEnums.h"

namespace Kavo
{

// The bytes per vertex of a format: 12, 20 or 28; 0 for None and any unknown value.
int GetVertexStride(int format);

// One run of geometry: what primitives, in which vertex format, with or without 16-bit indices.
class PrimitiveDescriptor
{
public:
    PrimitiveDescriptor() : PrimitiveDescriptor(PrimitiveType::TriangleList, VertexFormat::None, false) {}
    PrimitiveDescriptor(int type, int format, bool indexed)
        : type(type), format(format), stride(GetVertexStride(format)), indexed(indexed)
    {
    }

    unsigned GetVertexCount(unsigned vertexBytes) const;
    unsigned GetPrimitiveCount(unsigned vertexBytes, unsigned indexBytes) const;
    // Strips and fans continue from their last vertices, so nothing can be appended to them.
    static bool IsStrip(int type);

    // The stride follows from the format, so it takes no part in equality.
    bool operator==(const PrimitiveDescriptor& other) const
    {
        return type == other.type && format == other.format && indexed == other.indexed;
    }
    bool operator!=(const PrimitiveDescriptor& other) const { return !(*this == other); }

    int type;
    int format;
    int stride;
    bool indexed;
};

} // namespace Kavo
