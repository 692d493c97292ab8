#pragma once

#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"

#include <string>

namespace KavoTest
{

// An object with a Transform at the position, attached under the parent.
inline Kavo::ObjectPtr PlaceObject(const std::string& name, const Kavo::ObjectPtr& parent,
                                   const Kavo::Vector& position)
{
    Kavo::ObjectPtr object = Kavo::CreateEmptyObject();
    object->SetName(name);
    object->AddComponent<Kavo::Components::Transform>("Transform")->SetPosition(position);
    object->AttachTo(parent);
    return object;
}

} // namespace KavoTest
