/*
 * Ties a component to its entry in the owner's map: entryName points at the map's own key and
 * doubles as the attached flag. Removing, locking and naming all go through it, and OnDetached
 * clears it.
 */
#include "Kavo/object/Components/IComponent.h"

#include "Kavo/object/Object.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{
namespace Components
{

IComponent::IComponent(Object& owner) : owner(owner) {}

IComponent::IComponent(Object& owner, const DataStorage& data)
    : enabled(data.GetBool("Enabled", true)), owner(owner)
{
}

IComponent::~IComponent() = default;

void IComponent::Save(DataStorage& data) const
{
    data.Set("Type", GetType());
    // The value its owner set: a lock held for a while (a delay, say) is not the component's state.
    data.Set("Enabled", enabled.GetDefaultValue(), true);
}

void IComponent::Remove()
{
    if (!entryName)
        return;
    std::string name = *entryName; // the owner erases the key it points at
    owner.RemoveComponent(name);
}

boost::shared_ptr<IComponent> IComponent::LockSelf()
{
    if (!entryName)
        return boost::shared_ptr<IComponent>();
    const Object::ComponentMap& components = owner.GetComponentMap();
    auto entry = components.find(*entryName);
    // The identity check keeps a different component stored under the same name from being
    // returned as this one.
    if (entry == components.end() || entry->second.get() != this)
        return boost::shared_ptr<IComponent>();
    return entry->second;
}

std::string IComponent::DescribeKey(const std::string& key) const
{
    const std::string& model = owner.GetModel().GetPath();
    return GetType() + " of model \"" + model + "\", key \"" + key + "\"";
}

const std::string& IComponent::GetName() const
{
    // Static because the name is returned by reference and must outlive the call.
    static const std::string none;
    return entryName ? *entryName : none;
}

int IComponent::GetBaseUsedMemory() const
{
    // The owner is counted as a pointer, since sizeof on the reference would give the size of the
    // whole Object.
    return int(sizeof(Switch) + sizeof(Object*) + sizeof(entryName));
}

void IComponent::OnDetached()
{
    // Cleared first, so from here on Remove does nothing and LockSelf answers empty.
    entryName = nullptr;
    enabled.SetOwnerObject(nullptr);
    lifeline.Cut([this] { return GetType() + " is not attached"; });
}

} // namespace Components
} // namespace Kavo
