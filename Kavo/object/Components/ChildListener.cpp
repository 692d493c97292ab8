/*
 * Climbs from an object's parent towards the root and returns the first cached child listener, so
 * the object's own listener is passed over.
 */
#include "Kavo/object/Components/ChildListener.h"

#include "Kavo/object/Object.h"

namespace Kavo
{
namespace Components
{

ChildListener* FindParentListener(const Object& object)
{
    for (const Object* at = object.GetParentPointer(); at; at = at->GetParentPointer())
        if (IComponent* listener = at->GetCached(ComponentKind::ChildControl))
            return static_cast<ChildListener*>(listener);
    return nullptr;
}

} // namespace Components
} // namespace Kavo
