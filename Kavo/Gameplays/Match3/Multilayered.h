#pragma once

#include "Kavo/Gameplays/Match3/ICellItem.h"

#include <vector>

namespace Kavo
{
namespace Match3
{

// An item that shows one of its layers ("States", model paths) and loses one per match; below
// index 0 it shows none.
class Multilayered : public ICellItem
{
public:
    explicit Multilayered(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool withBase) override;
    void Save(bool withChildren) const override;
    using ICellItem::PushData;
    virtual void PushData(bool withChildren);

    int GetStateIndex() const { return stateIndex; }
    int GetLayerCount() const { return int(states.size()); }
    // Hides the layer shown and shows the one of that index (none below 0). An index at or beyond
    // the number of layers is refused with an error row and changes nothing.
    void SetStateIndex(int index);
    void OnMatch();

private:
    void LoadLayers(Model& model);

    int stateIndex = 0;
    std::vector<ObjectPtr> states;
    // Counts the loads of the layers: a load whose hooks loaded them again stops.
    unsigned layerLoads = 0;
};

class Chain : public Multilayered
{
public:
    explicit Chain(const std::string& modelPath) : Multilayered(modelPath) {}
};

class Stone : public ICellItem
{
public:
    explicit Stone(const std::string& modelPath) : ICellItem(modelPath) {}
};

} // namespace Match3
} // namespace Kavo
