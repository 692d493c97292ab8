/*
 * Stores a line as an offset from its object's origin and works out both end points anew at each
 * draw. Loading and saving share the same keys and defaults.
 */
#include "Kavo/object/Components/Line.h"

#include "Kavo/object/Components/Transform.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

namespace
{

const std::uint32_t White = 0xFFFFFFFFu;

} // namespace

Line::Line(Object& owner) : Render(owner) {}

Line::Line(Object& owner, const DataStorage& data)
    : Render(owner, data), delta(data.GetFloat("DX", 0), data.GetFloat("DY", 0)), color(data.GetColor("Color", White))
{
}

int Line::GetUsedmemory() const
{
    return Render::GetUsedmemory() + int(sizeof(delta) + sizeof(color));
}

void Line::Save(DataStorage& data) const
{
    Render::Save(data);
    data.Set("DX", delta.x, 0.0f);
    data.Set("DY", delta.y, 0.0f);
    // White must stay the default the loading constructor uses, so that a colour at its default
    // reads back unchanged.
    data.SetColor("Color", color.GetHardwareColor(), White);
}

std::string Line::GetType() const
{
    return "Kavo::Components::Line";
}

OrientedBox Line::GetGlobalBox() const
{
    return MakeGlobalBox(GetObject(), Vector(), delta);
}

void Line::DrawComponent()
{
    RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem)
        return;
    // A copy, so the fade below does not build up in the stored colour from frame to frame.
    Color drawn = color;
    // Without a Transform these local points are drawn as they are, as scene positions.
    Vector points[2] = {Vector(), delta};
    if (const Transform* transform = GetObject().GetTransform())
    {
        points[0] = transform->GetGlobalPosition();
        transform->LocalToGlobal(points[1]);
        // An own alpha of 0.5 under a global alpha of 0.5 draws at 0.25.
        drawn.alpha *= float(transform->GetGlobalAlpha());
    }
    // Converted last, because the Transform works in scene units.
    points[0] = RenderUnits::FromScene(points[0]);
    points[1] = RenderUnits::FromScene(points[1]);
    renderSystem->DrawLine(points, drawn.ToHardwareColor());
}

} // namespace Components
} // namespace Kavo
