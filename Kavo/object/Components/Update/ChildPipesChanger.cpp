/*
 * Drives one child's pipes from a PipesChanger that this component owns, and saves both the
 * timeline and the child's name. The child is held weakly, so updates do nothing once it is gone
 * or if the name found none.
 */
#include "Kavo/object/Components/Update/ChildPipesChanger.h"

#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

namespace
{

std::unique_ptr<PipesChanger> MakeChanger(const DataStorage& data)
{
    // Without a record a default PipesChanger is made, so the pointer is set either way; Save and
    // OnUpdate use it unchecked.
    if (data.Has("Changer"))
        return std::unique_ptr<PipesChanger>(new PipesChanger(data.GetData("Changer")));
    return std::unique_ptr<PipesChanger>(new PipesChanger);
}

} // namespace

ChildPipesChanger::ChildPipesChanger(Object& owner, const DataStorage& data)
    : IChanger(owner, data),
      changer(MakeChanger(data)),
      childRelativeName(data.Get("ChildRelativeName", std::string()))
{
    if (!childRelativeName.empty())
        child = owner.GetChild(childRelativeName);
}

int ChildPipesChanger::GetUsedmemory() const
{
    return IChanger::GetUsedmemory() + int(sizeof(PipesChanger) + sizeof(child) + sizeof(childRelativeName) +
                                           childRelativeName.capacity());
}

void ChildPipesChanger::Save(DataStorage& data) const
{
    IChanger::Save(data);
    DataStorage record;
    changer->Save(record);
    data.Set("Changer", record);
    // The name is written rather than the pointer; a loaded component looks its child up again.
    data.Set("ChildRelativeName", childRelativeName);
}

std::string ChildPipesChanger::GetType() const
{
    return "Kavo::Components::ChildPipesChanger";
}

// The locked pointer keeps the child alive through the whole timeline update.
void ChildPipesChanger::OnUpdate(float elapsed)
{
    // The update pass holds this component; a switch's callback may remove it.
    if (const ObjectPtr target = child.lock())
        changer->Update(elapsed, *target, [this] { return IsAttached(); });
}

} // namespace Components
} // namespace Kavo
