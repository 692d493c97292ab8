/*
 * Keeps a list of local points as an object's shape and answers questions of size, visibility and
 * hits from it. Drawing and the on-screen test bring the points into global space, while the hit
 * test brings the tested point into local space instead. Nothing global is stored, so each answer
 * follows the object's current placement.
 */
#include "Kavo/object/Components/Polygon.h"

#include "Kavo/object/ObjectMemory.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/ScreenTest.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

Polygon::Polygon(Object& owner) : Spatial(owner) {}

Polygon::Polygon(Object& owner, const DataStorage& data) : Spatial(owner, data)
{
    for (const DataStorage& point : data.GetDataArray("Points"))
        polygon.AddPoint(Vector(point.GetFloat("X"), point.GetFloat("Y")));
}

int Polygon::GetUsedmemory() const
{
    // Capacity rather than size, since reserved but unused slots take memory too.
    return Spatial::GetUsedmemory() + int(sizeof(polygon)) +
           int(polygon.GetPoints().capacity()) * GetVectorUsedMemory();
}

void Polygon::Save(DataStorage& data) const
{
    Spatial::Save(data);
    DataStorage::DataList points;
    // Written in list order, which the loading constructor restores; the order decides how the
    // outline runs.
    for (const Vector& point : polygon.GetPoints())
    {
        DataStorage record;
        record.Set("X", point.x);
        record.Set("Y", point.y);
        points.push_back(record);
    }
    data.SetDataArray("Points", points);
}

std::string Polygon::GetType() const
{
    return "Kavo::Components::Polygon";
}

Vector Polygon::GetSize() const
{
    return polygon.GetSize();
}

OrientedBox Polygon::GetGlobalBox() const
{
    const Vector size = GetSize();
    // The box is centred on the object's origin whatever the points are: a size of (10, 4) starts
    // at (-5, -2).
    return MakeGlobalBox(GetObject(), size * -0.5f, size);
}

Rect Polygon::GetAABB() const
{
    const Vector size = GetSize();
    return Rect(size * -0.5f, size * 0.5f);
}

std::vector<Vector> Polygon::GetGlobalPoints() const
{
    std::vector<Vector> points;
    points.reserve(polygon.GetPoints().size());
    for (const Vector& point : polygon.GetPoints())
        points.push_back(ToGlobalPoint(GetObject(), point));
    return points;
}

bool Polygon::IsOnScreen() const
{
    const std::vector<Vector> points = GetGlobalPoints();
    return Kavo::IsOnScreen(points.data(), points.size());
}

void Polygon::DrawOutline(std::uint32_t colour)
{
    RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem || polygon.GetPoints().empty())
        return;
    std::vector<Vector> points = GetGlobalPoints();
    // Changes the local copy in place; the polygon keeps its own points in local units.
    for (Vector& point : points)
        point = RenderUnits::FromScene(point);
    renderSystem->DrawPolygonOutline(points.data(), unsigned(points.size()), HardwareColor(colour));
}

bool Polygon::IsPointInside(const Vector& point) const
{
    Vector local;
    // When the point has no local counterpart the answer is false and local is not used.
    return ToLocalPoint(GetObject(), point, local) && polygon.IsPointInside(local);
}

} // namespace Components
} // namespace Kavo
