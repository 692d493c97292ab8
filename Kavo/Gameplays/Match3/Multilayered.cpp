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

void Multilayered::LoadLayers(Model& model)
{
    for (const ObjectPtr& layer : states)
        layer->Detach();
    states.clear();
    stateIndex = -1;
    const ObjectPtr self = shared_from_this();
    for (const std::string& path : model.GetPathArray("States"))
    {
        ObjectPtr layer = CreateObject(path, false);
        if (!layer)
            continue;
        layer->pipes.update.Set(false);
        layer->pipes.render.Set(false);
        layer->AttachTo(self);
        states.push_back(layer);
    }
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
    if (stateIndex >= 0)
    {
        states[stateIndex]->pipes.render.Set(false);
        states[stateIndex]->pipes.update.Set(false);
    }
    stateIndex = index;
    if (index >= 0)
    {
        states[index]->pipes.render.Set(true);
        states[index]->pipes.update.Set(true);
    }
}

void Multilayered::OnMatch()
{
    SetStateIndex(stateIndex - 1);
}

} // namespace Match3
} // namespace Kavo
