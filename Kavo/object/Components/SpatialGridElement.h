#pragma once

#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Components/SpatialGrid.h"

#include <memory>
#include <string>
#include <vector>

namespace Kavo
{
namespace Components
{

// Sits on the cells of the nearest SpatialGrid above its object: a block of sizeI x sizeJ cells
// around the cell under the object's position, with one state character per covered cell ('x'
// blocks paths). It registers when its object is attached below a grid, moves with each change of
// its object's own position and leaves the grid when its object is detached or it goes.
class SpatialGridElement : public IComponent
{
public:
    using WeakToken = std::shared_ptr<SpatialGridElement*>;

    explicit SpatialGridElement(Object& owner);
    // Reads "SizeI", "SizeJ" (default 1; a size outside 1 ... SpatialGrid::MaxSide is reported and
    // counts as 1) and "CellsStates" (string i gives the states of row i).
    SpatialGridElement(Object& owner, const DataStorage& data);
    ~SpatialGridElement() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    SpatialGrid::CellIndex GetSize() const { return SpatialGrid::CellIndex(sizeI, sizeJ); }
    // The state of a cell of the element's own block; 0 without states or outside the block.
    char GetCellState(const SpatialGrid::CellIndex& local) const;

    // The grid it registered with last, or null when there is none (any more).
    SpatialGrid* GetGrid() const { return grid ? *grid : nullptr; }
    // Looks for the nearest grid above the object and registers with it; the grid found earlier
    // stays when there is none.
    void FindGrid();

    const WeakToken& GetWeakToken() const { return token; }

private:
    void RegisterInGrid();

    int sizeI = 1;
    int sizeJ = 1;
    std::unique_ptr<std::vector<std::string>> states;
    SpatialGrid::WeakToken grid;
    WeakToken token;
};

// Every element below the object that has no grid yet looks for one (a grid loaded after the
// children that it covers).
void FindGridsBelow(Object& object);

} // namespace Components
} // namespace Kavo
