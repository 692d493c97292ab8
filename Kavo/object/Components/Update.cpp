#include "Kavo/object/Components/Update.h"

namespace Kavo
{
namespace Components
{

Update::Update(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::Update);
}

Update::Update(Object& owner, const DataStorage& data) : IComponent(owner, data)
{
    AddKind(ComponentKind::Update);
}

int Update::GetUsedmemory() const
{
    return GetBaseUsedMemory();
}

std::string Update::GetType() const
{
    return "Kavo::Components::Update";
}

void Update::Tick(float dt)
{
    if (enabled.Get())
        OnUpdate(dt);
}

void Update::OnUpdate(float) {}

void Update::ClearFinishCallbacks() {}

} // namespace Components
} // namespace Kavo
