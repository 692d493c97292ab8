#pragma once

#include "Kavo/application/Vector.h"

namespace Kavo
{

// Scripts, models, objects and input events work in scene units; the render system draws in render
// units (its design coordinates). One scene unit is half a render unit. Every conversion between the
// two goes through here.
struct RenderUnits
{
    static constexpr float PerSceneUnit = 0.5f;

    static float FromScene(float scene) { return scene * PerSceneUnit; }
    static Vector FromScene(const Vector& scene) { return scene * PerSceneUnit; }
    static float ToScene(float render) { return render / PerSceneUnit; }
    static Vector ToScene(const Vector& render) { return Vector(ToScene(render.x), ToScene(render.y)); }
};

} // namespace Kavo
