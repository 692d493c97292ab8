/*
 * Holds a clip rectangle in local units and turns it into global coordinates on request. Nothing
 * global is cached, so a moved or rescaled object needs no notification here. Both constructors
 * register the kind by which Object::GetRenderClipping finds the component.
 */
#include "Kavo/object/Components/RenderClipping.h"

#include "Kavo/object/Components/Transform.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

RenderClipping::RenderClipping(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::RenderClipping);
}

RenderClipping::RenderClipping(Object& owner, const DataStorage& data) : IComponent(owner, data)
{
    rect.p1 = Vector(data.GetFloat("X", 0), data.GetFloat("Y", 0));
    rect.p2 = rect.p1 + Vector(data.GetFloat("SizeX"), data.GetFloat("SizeY"));
    AddKind(ComponentKind::RenderClipping);
}

int RenderClipping::GetUsedmemory() const
{
    return GetBaseUsedMemory() + int(sizeof(rect));
}

void RenderClipping::Save(DataStorage& data) const
{
    IComponent::Save(data);
    data.Set("X", rect.p1.x, 0.0f);
    data.Set("Y", rect.p1.y, 0.0f);
    const Vector size = rect.p2 - rect.p1;
    data.Set("SizeX", size.x);
    data.Set("SizeY", size.y);
}

std::string RenderClipping::GetType() const
{
    return "Kavo::Components::RenderClipping";
}

Rect RenderClipping::GetGlobalRect() const
{
    const Transform* transform = GetObject().GetTransform();
    // Without a Transform the local rectangle already counts as global.
    if (!transform)
        return rect;
    // Scale comes before position: x from 10 to 30 with scale 2 and position 100 becomes 120 to
    // 160.
    const Scale scale = transform->GetGlobalScale();
    const Vector position = transform->GetGlobalPosition();
    return Rect(Vector(rect.p1.x * scale.x, rect.p1.y * scale.y) + position,
                Vector(rect.p2.x * scale.x, rect.p2.y * scale.y) + position);
}

} // namespace Components
} // namespace Kavo
