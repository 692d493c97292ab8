/*
 * Forwards the questions of bounds and visibility and the drawing itself to three optional
 * callbacks, each run through a protected call with a fixed result for when it is empty or fails.
 */
#include "Kavo/object/Components/CustomRender.h"

#include "Kavo/application/LuaCall.h"
#include "Kavo/object/Components/HookCalls.h"
#include "Kavo/object/ObjectMemory.h"

namespace Kavo
{
namespace Components
{

CustomRender::CustomRender(Object& owner) : Render(owner) {}

int CustomRender::GetUsedmemory() const
{
    // One share for each of the three callbacks; a fourth would have to raise the factor.
    return Render::GetUsedmemory() + 3 * GetCallbackUsedMemory();
}

std::string CustomRender::GetType() const
{
    return "Kavo::Components::CustomRender";
}

Rect CustomRender::GetAABB() const
{
    if (CustomGetAABB.empty())
        return Rect();
    return ProtectedLuaCall("CustomRender.CustomGetAABB", Rect(), [&] { return CustomGetAABB(); });
}

bool CustomRender::IsOnScreen() const
{
    if (CustomIsOnScreen.empty())
        return true;
    return ProtectedLuaCall("CustomRender.CustomIsOnScreen", true, [&] { return CustomIsOnScreen(); });
}

void CustomRender::DrawComponent()
{
    if (RenderFunction.empty())
        return;
    // The callback may remove this component or release its object.
    HookGuard guard(*this);
    // The guard above outlives this call, so RenderFunction is not freed while it runs.
    ProtectedLuaCall("CustomRender.Render", [&] { RenderFunction(); });
}

} // namespace Components
} // namespace Kavo
