#pragma once

// The shapes the render system's draw helpers put into a geometry batch. Each sets the batch's
// descriptor first; the strip and fan shapes also empty the batch, since nothing can precede them.

#include "Kavo/application/HardwareColor.h"
#include "Kavo/application/Rect.h"
#include "Kavo/render/GeometryBatch.h"
#include "Kavo/render/Vertices.h"

namespace Kavo
{

// Indexed textured triangles: the four corners and the indices b, b+1, b+2, b, b+2, b+3.
void AppendQuad(GeometryBatch& batch, const VertexPosColorTex corners[4]);
// Indexed coloured triangles over the corners (p1.x, p1.y), (p2.x, p1.y), (p2.x, p2.y), (p1.x, p2.y).
void AppendFilledRect(GeometryBatch& batch, const Rect& rect, HardwareColor color);
// A fan from the first point: filled when the polygon is convex.
void AppendTriangleFan(GeometryBatch& batch, const Vector* points, unsigned count, HardwareColor color);
// A line strip through the points and back to the first; nothing for no points.
void AppendClosedLineStrip(GeometryBatch& batch, const Vector* points, unsigned count, HardwareColor color);
// A line strip through five points; the caller repeats the first corner.
void AppendQuadOutline(GeometryBatch& batch, const Vector points[5], HardwareColor color);
void AppendLine(GeometryBatch& batch, const Vector& from, const Vector& to, HardwareColor color);

} // namespace Kavo
