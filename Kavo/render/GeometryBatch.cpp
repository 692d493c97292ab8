/*
 * Empties the batch's two streams together, on request or when a new descriptor makes their bytes
 * meaningless.
 */
#include "Kavo/render/GeometryBatch.h"

namespace Kavo
{

void GeometryBatch::Clear()
{
    vertexStream.Clear();
    indexStream.Clear();
}

void GeometryBatch::SetDescriptor(const PrimitiveDescriptor& newDescriptor)
{
    if (newDescriptor == descriptor)
        return;
    descriptor = newDescriptor;
    Clear();
}

} // namespace Kavo
