/*
 * Finds the component's animation type at run time and hands it the progress value unchanged,
 * trying the sprite animation first and the child animation second.
 */
#include "Kavo/object/Components/AnimationProgress.h"

#include "Kavo/object/Components/Update/ChildAnimation.h"
#include "Kavo/object/Components/Update/SpriteAnimation.h"

namespace Kavo
{
namespace Components
{

void SetAnimationProgress(IComponent& component, float progress)
{
    if (auto* sprite = dynamic_cast<SpriteAnimation*>(&component))
        sprite->SetProgressTo(progress);
    else if (auto* child = dynamic_cast<ChildAnimation*>(&component))
        child->SetProgressTo(progress);
}

} // namespace Components
} // namespace Kavo
