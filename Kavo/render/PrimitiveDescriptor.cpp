/*
 * Turns byte counts into vertex and primitive counts; an unknown format has stride 0, which makes
 * both counts 0 instead of dividing by zero.
 */
#include "Kavo/render/PrimitiveDescriptor.h"

namespace Kavo
{

int GetVertexStride(int format)
{
    switch (format)
    {
    // Two position floats and a 4-byte colour make 12; each pair of texture coordinates adds 8.
    case VertexFormat::PosColor: return 12;
    case VertexFormat::PosColorTex: return 20;
    case VertexFormat::PosColorTex2: return 28;
    default: return 0;
    }
}

unsigned PrimitiveDescriptor::GetVertexCount(unsigned vertexBytes) const
{
    return stride == 0 ? 0 : vertexBytes / static_cast<unsigned>(stride);
}

unsigned PrimitiveDescriptor::GetPrimitiveCount(unsigned vertexBytes, unsigned indexBytes) const
{
    if (stride == 0)
        return 0;
    // n is unsigned, so the cases below catch short strips before a subtraction could wrap. Twelve
    // index bytes are 6 indices: 2 triangles as a list, 4 as a strip.
    const unsigned n = indexed ? indexBytes / 2 : GetVertexCount(vertexBytes);
    switch (type)
    {
    case PrimitiveType::PointList: return n;
    case PrimitiveType::LineList: return n / 2;
    case PrimitiveType::LineStrip: return n == 0 ? 0 : n - 1;
    case PrimitiveType::TriangleList: return n / 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return n < 2 ? 0 : n - 2;
    default: return 0;
    }
}

bool PrimitiveDescriptor::IsStrip(int type)
{
    return type == PrimitiveType::LineStrip || type == PrimitiveType::TriangleStrip ||
           type == PrimitiveType::TriangleFan;
}

} // namespace Kavo
