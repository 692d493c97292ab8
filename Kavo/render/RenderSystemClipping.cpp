// Clipping of the render system: the scissor rectangle and the stencil stack of clip polygons.
//
// Inside all pushed polygons the stencil value equals the stack depth, and drawing passes only where
// it does. A push counts its polygon into the stencil where the value equals the old depth (inside
// the enclosing polygons); the matching pop counts exactly those pixels back out.

#include "Kavo/render/RenderSystem.h"

#include "Kavo/render/RenderDevice.h"

namespace Kavo
{

namespace
{

const HardwareColor OpaqueWhite(0xFFFFFFFFu);
const unsigned AllStencilBits = 0xFF;

} // namespace

void RenderSystem::SetClipRect(const IntRect& rect)
{
    Flush();
    clipRect = rect;
    ApplyClipRect();
}

void RenderSystem::ApplyClipRect()
{
    const bool enabled = !clipRect.IsEmpty();
    device->SetScissorEnabled(enabled);
    if (enabled)
        device->SetScissorRect(IntRect(clipRect.position + viewport.position, clipRect.size));
}

void RenderSystem::PushClipPolygon(const Polygon& polygon)
{
    Flush();
    if (clipStack.empty())
    {
        device->SetStencilEnabled(true);
        device->SetStencilFunc(CompareFunction::Equal, 0, AllStencilBits);
    }
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Increment, StencilOperation::Increment);
    DrawClipPolygon(polygon);
    clipStack.push_back(polygon);
    device->SetStencilFunc(CompareFunction::Equal, static_cast<unsigned>(clipStack.size()), AllStencilBits);
}

void RenderSystem::PopClipPolygon()
{
    if (clipStack.empty())
        return;
    Flush();
    const Polygon polygon = clipStack.back();
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Decrement, StencilOperation::Decrement);
    DrawClipPolygon(polygon);
    clipStack.pop_back();
    device->SetStencilFunc(CompareFunction::Equal, static_cast<unsigned>(clipStack.size()), AllStencilBits);
    if (clipStack.empty())
    {
        device->SetStencilFunc(CompareFunction::Always, 0, AllStencilBits);
        device->SetStencilEnabled(false);
    }
}

// Counts the polygon into or out of the stencil, as the stencil operations say, without touching colours.
void RenderSystem::DrawClipPolygon(const Polygon& polygon)
{
    device->SetColorWriteMask(false, false, false, false);
    const std::vector<Vector>& points = polygon.GetPoints();
    if (!points.empty())
    {
        DrawFilledPolygon(points.data(), static_cast<unsigned>(points.size()), OpaqueWhite);
        Flush();
    }
    device->SetColorWriteMask(true, true, true, true);
    device->SetStencilOps(StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep);
}

} // namespace Kavo
