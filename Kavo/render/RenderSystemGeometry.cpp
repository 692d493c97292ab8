/*
 * Turns quads, rectangles, fans, strips and lines into vertices and indices of a geometry batch.
 * Each shape sets its descriptor before it adds data. Quads, filled rectangles and lines add to
 * what the batch holds, while fans and strips clear it first, because their vertices form one
 * connected primitive.
 */
#include "Kavo/render/RenderSystemGeometry.h"

#include <cstdint>

namespace Kavo
{

namespace
{

// The last argument is true for the two descriptors whose shapes append indices, and false for
// those drawn from vertices alone.
const PrimitiveDescriptor TexturedTriangles(PrimitiveType::TriangleList, VertexFormat::PosColorTex, true);
const PrimitiveDescriptor ColoredTriangles(PrimitiveType::TriangleList, VertexFormat::PosColor, true);
const PrimitiveDescriptor ColoredFan(PrimitiveType::TriangleFan, VertexFormat::PosColor, false);
const PrimitiveDescriptor ColoredStrip(PrimitiveType::LineStrip, VertexFormat::PosColor, false);
const PrimitiveDescriptor ColoredLines(PrimitiveType::LineList, VertexFormat::PosColor, false);

void AppendQuadIndices(GeometryBatch& batch)
{
    // The base is the vertex count before the new corners, so callers must append the indices
    // first and the vertices after. With 4 vertices in the batch the indices are 4, 5, 6, 4, 6, 7.
    // They are 16 bits wide, so base + 3 must not exceed 65535.
    const auto base = static_cast<std::uint16_t>(batch.GetVertexCount());
    const std::uint16_t indices[6] = {
        base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
        base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)};
    batch.AppendIndices(indices, 6);
}

void AppendColoredPoint(GeometryBatch& batch, const Vector& point, HardwareColor color)
{
    const VertexPosColor vertex(point, color);
    batch.AppendVertices(&vertex, sizeof vertex);
}

} // namespace

void AppendQuad(GeometryBatch& batch, const VertexPosColorTex corners[4])
{
    batch.SetDescriptor(TexturedTriangles);
    AppendQuadIndices(batch);
    batch.AppendVertices(corners, 4 * sizeof(VertexPosColorTex));
}

void AppendFilledRect(GeometryBatch& batch, const Rect& rect, HardwareColor color)
{
    batch.SetDescriptor(ColoredTriangles);
    AppendQuadIndices(batch);
    const VertexPosColor corners[4] = {{rect.p1, color},
                                       {Vector(rect.p2.x, rect.p1.y), color},
                                       {rect.p2, color},
                                       {Vector(rect.p1.x, rect.p2.y), color}};
    batch.AppendVertices(corners, sizeof corners);
}

void AppendTriangleFan(GeometryBatch& batch, const Vector* points, unsigned count, HardwareColor color)
{
    batch.SetDescriptor(ColoredFan);
    batch.Clear();
    for (unsigned i = 0; i < count; ++i)
        AppendColoredPoint(batch, points[i], color);
}

void AppendClosedLineStrip(GeometryBatch& batch, const Vector* points, unsigned count, HardwareColor color)
{
    batch.SetDescriptor(ColoredStrip);
    batch.Clear();
    // Closing the strip reads points[0], which does not exist for an empty list; the batch is left
    // cleared. Otherwise count + 1 vertices are written.
    if (count == 0)
        return;
    for (unsigned i = 0; i < count; ++i)
        AppendColoredPoint(batch, points[i], color);
    AppendColoredPoint(batch, points[0], color);
}

void AppendQuadOutline(GeometryBatch& batch, const Vector points[5], HardwareColor color)
{
    batch.SetDescriptor(ColoredStrip);
    batch.Clear();
    for (unsigned i = 0; i < 5; ++i)
        AppendColoredPoint(batch, points[i], color);
}

void AppendLine(GeometryBatch& batch, const Vector& from, const Vector& to, HardwareColor color)
{
    // No clearing here: a line list takes its vertices in independent pairs, so successive lines
    // can share one batch.
    batch.SetDescriptor(ColoredLines);
    AppendColoredPoint(batch, from, color);
    AppendColoredPoint(batch, to, color);
}

} // namespace Kavo
