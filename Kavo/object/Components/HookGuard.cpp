/*
 * Takes shared ownership of a component by finding its entry in the owner's map.
 */
#include "Kavo/object/Components/HookGuard.h"

namespace Kavo
{
namespace Components
{

HookGuard::HookGuard(IComponent& component) : object(component.GetObject().LockSelf())
{
    if (!component.IsAttached())
        return;
    const Object::ComponentMap& components = component.GetObject().GetComponentMap();
    auto entry = components.find(component.GetName());
    // The entry must hold this very component, not another under its name.
    if (entry != components.end() && entry->second.get() == &component)
        self = entry->second;
}

} // namespace Components
} // namespace Kavo
