/*
 * Answers hit tests, bounds and visibility for an area given by a centre and a size. The stored
 * rect starts at the centre, so the geometric methods shift by half the extent to reach the real
 * edges. Size and bounding rectangle stay in local space, while the box, screen and point tests go
 * through the owner's transform.
 */
#include "Kavo/object/Components/Rectangle.h"

#include "Kavo/render/ScreenTest.h"
#include "Kavo/resources/DataStorage.h"

#include <algorithm>
#include <cmath>

namespace Kavo
{
namespace Components
{

Rectangle::Rectangle(Object& owner) : Spatial(owner) {}

Rectangle::Rectangle(Object& owner, const DataStorage& data) : Spatial(owner, data)
{
    const Vector centre(data.GetFloat("X", 0), data.GetFloat("Y", 0));
    rect = Rect(centre, centre + Vector(data.GetFloat("SizeX"), data.GetFloat("SizeY")));
}

int Rectangle::GetUsedmemory() const
{
    return Spatial::GetUsedmemory() + int(sizeof(rect));
}

void Rectangle::Save(DataStorage& data) const
{
    Spatial::Save(data);
    data.Set("X", rect.p1.x, 0.0f);
    data.Set("Y", rect.p1.y, 0.0f);
    const Vector size = GetExtent();
    data.Set("SizeX", size.x);
    data.Set("SizeY", size.y);
}

std::string Rectangle::GetType() const
{
    return "Kavo::Components::Rectangle";
}

Vector Rectangle::GetSize() const
{
    // With centre x 10 and width 4 the edges are 8 and 12; the farther one, 12, gives a width of
    // 24 around the origin.
    const Vector half = GetExtent() * 0.5f;
    const Vector low = GetCentre() - half;
    const Vector high = GetCentre() + half;
    return Vector(2 * std::max(std::fabs(low.x), std::fabs(high.x)), 2 * std::max(std::fabs(low.y), std::fabs(high.y)));
}

OrientedBox Rectangle::GetGlobalBox() const
{
    return MakeGlobalBox(GetObject(), GetCentre() - GetExtent() * 0.5f, GetExtent());
}

Rect Rectangle::GetAABB() const
{
    const Vector corner = GetCentre() - GetExtent() * 0.5f;
    return Rect(corner, corner + GetExtent());
}

bool Rectangle::IsOnScreen() const
{
    const Vector corner = GetCentre() - GetExtent() * 0.5f;
    const Vector size = GetExtent();
    const Vector corners[4] = {
        ToGlobalPoint(GetObject(), corner),
        ToGlobalPoint(GetObject(), corner + Vector(size.x, 0)),
        ToGlobalPoint(GetObject(), corner + size),
        ToGlobalPoint(GetObject(), corner + Vector(0, size.y)),
    };
    return Kavo::IsOnScreen(corners, 4);
}

bool Rectangle::IsPointInside(const Vector& point) const
{
    Vector local;
    // Moving the point by half the extent replaces moving the rect: for centre 10 and width 4 the
    // rect spans 10 to 14, and local x 8 to 12 lands exactly in it. A point that has no local
    // position counts as outside.
    return ToLocalPoint(GetObject(), point, local) && rect.Contains(local + GetExtent() * 0.5f);
}

} // namespace Components
} // namespace Kavo
