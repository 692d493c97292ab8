#pragma once

#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"

namespace Kavo
{
namespace Components
{

// Keeps a component and its object alive while code that may run a script (a hook, a callback, a
// switch's change callback) is under way, so that a script that removes the component or releases
// the object frees nothing the caller still uses. Nothing is kept of an object being destroyed or
// of a component that is not attached: the caller checks IsAttached() after each call-out where it
// must stop once the component is gone.
class HookGuard
{
public:
    explicit HookGuard(IComponent& component);

private:
    ObjectPtr object;
    Object::ComponentPtr self;
};

} // namespace Components
} // namespace Kavo
