#pragma once

#include "Kavo/application/Color.h"
#include "Kavo/object/Components/Render.h"

namespace Kavo
{
namespace Components
{

// A straight line from its object's position to a point in the object's local space, in one
// colour faded by the object's global alpha. It is never hit and never skipped as off screen.
class Line : public Render
{
public:
    // Delta (0, 0) and an all-zero (invisible) colour.
    explicit Line(Object& owner);
    // "DX", "DY" (default 0) and "Color" (default white).
    Line(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    Vector GetSize() const override { return Vector(); }
    OrientedBox GetGlobalBox() const override;
    // Rect((0, 0), delta), not normalised.
    Rect GetAABB() const override { return Rect(Vector(), delta); }
    bool IsOnScreen() const override { return true; }
    bool IsPointInside(const Vector&) const override { return false; }

    void SetDelta(const Vector& value) { delta = value; }
    const Vector& GetDelta() const { return delta; }
    void SetColor(const Color& value) { color = value; }
    const Color& GetColor() const { return color; }

protected:
    void DrawComponent() override;

private:
    Vector delta;
    Color color;
};

} // namespace Components
} // namespace Kavo
