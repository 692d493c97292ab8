/*
 * Classifies each point per axis against the current design area and rejects the shape only when
 * all points share one outer side.
 */
#include "Kavo/render/ScreenTest.h"

#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/TextureLoader.h"

namespace Kavo
{

namespace
{

// The far edge is exclusive: for a size of 800, 799.5 gives 0 and 800 gives 1.
int Side(float value, float size)
{
    if (value < 0)
        return -1;
    return value >= size ? 1 : 0;
}

} // namespace

bool IsOnScreen(const Vector* scenePoints, std::size_t count)
{
    if (count == 0)
        return false;
    const RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem)
        return true;
    // The area the viewport shows: Fill in full screen widens it beyond the design size.
    const IntegerVector& area = renderSystem->GetCurrentDesignSize();
    const Vector size(float(area.x), float(area.y));
    const Vector first = RenderUnits::FromScene(scenePoints[0]);
    int sideX = Side(first.x, size.x);
    int sideY = Side(first.y, size.y);
    // A side survives only while every point agrees; once it is 0 it stays 0. Points at -5 and 900
    // therefore count as straddling.
    for (std::size_t i = 1; i < count; ++i)
    {
        const Vector point = RenderUnits::FromScene(scenePoints[i]);
        if (Side(point.x, size.x) != sideX)
            sideX = 0;
        if (Side(point.y, size.y) != sideY)
            sideY = 0;
    }
    return sideX == 0 && sideY == 0;
}

} // namespace Kavo
