#pragma once

#include "Kavo/application/Polygon.h"
#include "Kavo/object/Components/Spatial.h"

namespace Kavo
{
namespace Components
{

// An invisible hit area given by the points of a polygon in the object's local space. Its size,
// box and bounding rectangle are centred on the object's origin, as large as the points' extent.
class Polygon : public Spatial
{
public:
    explicit Polygon(Object& owner);
    // Reads "Points", records with the required "X" and "Y".
    Polygon(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    Vector GetSize() const override;
    OrientedBox GetGlobalBox() const override;
    Rect GetAABB() const override;
    // False without points.
    bool IsOnScreen() const override;
    // The outline through the points; nothing without points.
    void DrawOutline(std::uint32_t colour) override;
    // False below two points.
    bool IsPointInside(const Vector& point) const override;

    // Changes take effect at once.
    Kavo::Polygon& Get() { return polygon; }
    const Kavo::Polygon& Get() const { return polygon; }

private:
    std::vector<Vector> GetGlobalPoints() const;

    Kavo::Polygon polygon;
};

} // namespace Components
} // namespace Kavo
