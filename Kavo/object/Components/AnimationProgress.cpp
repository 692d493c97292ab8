#include "Kavo/object/Components/AnimationProgress.h"

#include "Kavo/object/Components/IComponent.h"

namespace Kavo
{
namespace Components
{

void SetAnimationProgress(IComponent& component, float progress)
{
    (void)component;
    (void)progress;
}

} // namespace Components
} // namespace Kavo
