#include "Kavo/Gameplays/Match3/Multilayered.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{
namespace Match3
{

Multilayered::Multilayered(const std::string& modelPath) : ICellItem(modelPath)
{
    LoadLayers(GetModel());
}

bool Multilayered::PullDataFrom(Model& model, bool withBase)
{
    if (withBase)
        ICellItem::PullDataFrom(model, withBase);
    LoadLayers(model);
    return true;
}

// Detach and attach hooks may run scripts that load the item again: the later load's layers stand,
// and this one stops.
void Multilayered::LoadLayers(Model& model)
{
    const unsigned load = ++layerLoads;
    // Taken out first, so that the layers of a load that their hooks run stay.
    const std::vector<ObjectPtr> previous = std::move(states);
    states.clear();
    stateIndex = -1;
    for (const ObjectPtr& layer : previous)
        layer->Detach();
    const ObjectPtr self = shared_from_this();
    for (const std::string& path : model.GetPathArray("States"))
    {
        if (layerLoads != load)
            return;
        ObjectPtr layer = CreateObject(path, false);
        if (!layer)
            continue;
        layer->pipes.update.Set(false);
        layer->pipes.render.Set(false);
        layer->AttachTo(self);
        if (layerLoads != load)
        {
            layer->Detach();
            return;
        }
        states.push_back(layer);
    }
    if (layerLoads != load)
        return;
    if (model.Has("StateIndex"))
        SetStateIndex(int(model.GetInheritedUnsigned("StateIndex", 0)));
    else
        SetStateIndex(int(states.size()) - 1);
}

void Multilayered::Save(bool withChildren) const
{
    ICellItem::Save(withChildren);
}

void Multilayered::PushData(bool withChildren)
{
    ICellItem::PushData(withChildren, false);
}

void Multilayered::SetStateIndex(int index)
{
    if (index >= int(states.size()))
    {
        GetLog()->WriteError("Layered item \"" + GetName() + "\" has " + std::to_string(states.size()) +
                             " layers; layer " + std::to_string(index) + " cannot be shown");
        return;
    }
    // Held: the switches' callbacks may run scripts that release the item or load its layers again.
    const ObjectPtr self = LockSelf();
    const ObjectPtr hidden = stateIndex >= 0 && stateIndex < int(states.size()) ? states[stateIndex] : ObjectPtr();
    const ObjectPtr shown = index >= 0 ? states[index] : ObjectPtr();
    stateIndex = index;
    if (hidden)
    {
        hidden->pipes.render.Set(false);
        hidden->pipes.update.Set(false);
    }
    if (shown)
    {
        shown->pipes.render.Set(true);
        shown->pipes.update.Set(true);
    }
}

void Multilayered::OnMatch()
{
    SetStateIndex(stateIndex - 1);
}

} // namespace Match3
} // namespace Kavo
