#pragma once

namespace Kavo
{
namespace Components
{

class IComponent;

// Sets a sprite or child animation to the progress (SetProgressTo); other components are left
// alone. The composition records drive the animations of their objects through it.
void SetAnimationProgress(IComponent& component, float progress);

} // namespace Components
} // namespace Kavo
