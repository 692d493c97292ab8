#pragma once

#include "Kavo/object/Components/Render.h"

#include <boost/function.hpp>

namespace Kavo
{
namespace Components
{

// A Render component whose drawing, local bounding rectangle and on-screen answer come from
// callbacks (scripts set "Render" and "CustomGetAABB"). Without them it draws nothing, is on
// screen and has an all-zero bounding rectangle. A callback that fails is reported and counts as
// absent for that call; the frame goes on.
class CustomRender : public Render
{
public:
    explicit CustomRender(Object& owner);

    int GetUsedmemory() const override;
    std::string GetType() const override;

    Vector GetSize() const override { return Vector(); }
    OrientedBox GetGlobalBox() const override { return OrientedBox(); }
    Rect GetAABB() const override;
    bool IsOnScreen() const override;
    bool IsPointInside(const Vector&) const override { return false; }

    // Scripts know it as "Render".
    boost::function<void()> RenderFunction;
    boost::function<bool()> CustomIsOnScreen;
    boost::function<Rect()> CustomGetAABB;

protected:
    void DrawComponent() override;
};

} // namespace Components
} // namespace Kavo
