#include "Kavo/object/Components/Spatial.h"

#include "Kavo/application/IGame.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

namespace
{

void InvalidateSpatialLists()
{
    if (IGame* game = GetGame())
        game->InvalidateSpatialLists();
}

} // namespace

Spatial::Spatial(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::Spatial);
    InvalidateSpatialLists();
}

Spatial::Spatial(Object& owner, const DataStorage& data)
    : IComponent(owner, data), testPointIgnore(data.GetBool("TestPointIgnore", false))
{
    AddKind(ComponentKind::Spatial);
    InvalidateSpatialLists();
}

Spatial::~Spatial()
{
    if (IGame* game = GetGame())
    {
        game->OnSpatialComponentDestroyed(this);
        game->InvalidateSpatialLists();
    }
}

int Spatial::GetUsedmemory() const
{
    return GetBaseUsedMemory() + 6 * GetCallbackUsedMemory() + GetFlagUsedMemory();
}

void Spatial::DrawOutline(std::uint32_t) {}

bool Spatial::HasMouseCallbacks() const
{
    return !OnMouseEnter.empty() || !OnMouseLeave.empty() || !OnMouseDown.empty() || !OnMouseUp.empty() ||
           !OnMouseWheel.empty() || !OnMouseMove.empty();
}

} // namespace Components
} // namespace Kavo
