#pragma once

#include "Kavo/application/Rect.h"
#include "Kavo/object/Components/Spatial.h"

namespace Kavo
{
namespace Components
{

// An invisible, axis-aligned hit area in the object's local space. The stored Rect holds the
// centre in p1 and centre + size in p2.
class Rectangle : public Spatial
{
public:
    explicit Rectangle(Object& owner);
    // Reads "X" and "Y" (the centre) and the required "SizeX" and "SizeY".
    Rectangle(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    // Twice the farthest edge from the origin on each axis, so that the rectangle fits into a box of
    // that size centred on the origin.
    Vector GetSize() const override;
    OrientedBox GetGlobalBox() const override;
    Rect GetAABB() const override;
    bool IsOnScreen() const override;
    // Edges included.
    bool IsPointInside(const Vector& point) const override;

    const Rect& Get() const { return rect; }
    void Set(const Rect& value) { rect = value; }

private:
    Vector GetCentre() const { return rect.p1; }
    Vector GetExtent() const { return rect.p2 - rect.p1; }

    Rect rect;
};

} // namespace Components
} // namespace Kavo
