#pragma once

#include "Kavo/object/Object.h"

#include <string>

namespace Kavo
{

// The record that an object of an After Effects composition carries: the composition itself and
// each of its layers. A layer's parent name names another object below the layer's parent whose
// Transform the layer's Transform follows instead of its ancestors' (Components::Transform).
class Object::AfterEffectsCompositionUglyStructureWorkaround
{
public:
    explicit AfterEffectsCompositionUglyStructureWorkaround(Object& owner) : owner(owner) {}
    AfterEffectsCompositionUglyStructureWorkaround(const AfterEffectsCompositionUglyStructureWorkaround&) = delete;
    AfterEffectsCompositionUglyStructureWorkaround& operator=(const AfterEffectsCompositionUglyStructureWorkaround&) =
        delete;

    Object& GetOwner() const { return owner; }

    const std::string& GetParentName() const { return parentName; }
    // The transforms of the owner and below it look up their parents again.
    void SetParentName(const std::string& name);

private:
    Object& owner;
    std::string parentName;
};

} // namespace Kavo
