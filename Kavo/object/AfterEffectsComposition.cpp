#include "Kavo/object/AfterEffectsComposition.h"

#include "Kavo/object/Components/Transform.h"

namespace Kavo
{

void Object::AfterEffectsCompositionUglyStructureWorkaround::SetParentName(const std::string& name)
{
    if (name == parentName)
        return;
    parentName = name;
    if (owner.GetAnimation() == this)
        TransformCaches::OnLayerParentChanged(owner);
}

} // namespace Kavo
