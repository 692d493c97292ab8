#pragma once

#include "Kavo/application/Vector.h"
#include "Kavo/object/Components/IComponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Kavo
{
namespace Components
{

class SpatialGridElement;

// A logical grid over its object: cell (i, j) starts at i steps of one cell vector and j steps of
// the other (in the object's local space), so the grid may be skewed or rotated. It keeps the
// elements that cover each cell, maps points to cells and back and searches paths between cells.
// Elements (SpatialGridElement) register themselves with the nearest grid above them and follow
// their object's position.
//
// Grid and elements refer to each other weakly: an element that goes leaves the cells, and a grid
// that goes leaves its elements without a grid; the callbacks either installs do nothing once the
// other side is gone. Cells outside the grid are skipped wherever a range is walked.
class SpatialGrid : public IComponent
{
public:
    struct CellIndex
    {
        CellIndex() = default;
        CellIndex(int i, int j) : i(i), j(j) {}
        bool operator==(const CellIndex& other) const { return i == other.i && j == other.j; }
        bool operator!=(const CellIndex& other) const { return !(*this == other); }
        // Scripts give any int: sums wrap around instead of overflowing.
        CellIndex operator+(const CellIndex& other) const { return CellIndex(Wrap(i, other.i, 1), Wrap(j, other.j, 1)); }
        CellIndex operator-(const CellIndex& other) const { return CellIndex(Wrap(i, other.i, -1), Wrap(j, other.j, -1)); }

        int i = 0;
        int j = 0;

    private:
        static int Wrap(int a, int b, int sign)
        {
            const std::uint32_t sum = sign > 0 ? std::uint32_t(a) + std::uint32_t(b) : std::uint32_t(a) - std::uint32_t(b);
            return static_cast<int>(sum);
        }
    };
    // Both ends inclusive.
    struct CellsRange
    {
        CellsRange() = default;
        CellsRange(const CellIndex& start, const CellIndex& finish) : start(start), finish(finish) {}

        CellIndex start;
        CellIndex finish;
    };
    struct Cell
    {
        // In the order in which they were added.
        std::vector<SpatialGridElement*> elements;
    };
    using CostFunction = std::function<int(char state)>;
    using Path = std::vector<CellIndex>;
    // Cleared when the grid goes: what elements and callbacks hold instead of the grid.
    using WeakToken = std::shared_ptr<SpatialGrid*>;

    // The most cells along either side of a grid, and the largest block an element may cover.
    static constexpr int MaxSide = 1024;
    // The largest cost a path search takes for one state.
    static constexpr int MaxStateCost = 1000000;

    // Reads "SizeI", "SizeJ", "CellOffsetI_X", "CellOffsetI_Y", "CellOffsetJ_X", "CellOffsetJ_Y".
    // A size outside 0 ... MaxSide is reported and counts as 0.
    SpatialGrid(Object& owner, const DataStorage& data);
    ~SpatialGrid() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    CellIndex GetSize() const { return CellIndex(sizeI, sizeJ); }
    const Vector& GetCellOffsetI() const { return cellOffsetI; }
    const Vector& GetCellOffsetJ() const { return cellOffsetJ; }

    bool IsCellExists(const CellIndex& cell) const;
    // The point (local space, divided by the object's own scale) lies inside the grid: the edges
    // through the origin are inside, the far edges outside.
    bool IsCellExists(const Vector& point) const;
    bool AreCellsInRangeExist(const CellsRange& range) const;
    // The cell's centre.
    Vector GetPositionByIndex(const CellIndex& cell) const;
    // The cell under the point (local space, divided by the object's own scale); each coordinate
    // is truncated toward zero.
    CellIndex GetIndexByPosition(const Vector& point) const;

    // An empty cell for an index outside the grid.
    const Cell& GetCell(const CellIndex& cell) const;
    // The non-zero states that the covering elements give the cell, in the elements' order.
    std::vector<char> GetCellStates(const CellIndex& cell) const;
    std::vector<char> GetRangeStates(const CellsRange& range) const;
    // A cell with no state 'x'.
    bool IsPassable(const CellIndex& cell) const;

    // The anchor cell and the covered range of a registered element; (-1, -1) and the range around
    // it for one that is not registered.
    CellIndex GetElementsCellIndex(const SpatialGridElement* element) const;
    CellsRange GetElementsRange(const SpatialGridElement* element) const;
    bool IsRegistered(const SpatialGridElement* element) const { return registered.count(element) != 0; }

    // The existing cells among the eight around it, in a fixed order.
    std::vector<CellIndex> GetNeighboursCellIndexes(const CellIndex& cell) const;
    // A* over the cells: 10 per straight and 14 per diagonal step, times the entered cell's weight
    // (the sum of cost over its states; 1 without states or for a sum of 0). Empty when the target
    // is blocked or out of the grid or cannot be reached; from == to gives that one cell. An
    // exception thrown by cost ends the search and passes through; a cost function that removes the
    // grid ends it without a path.
    Path FindPath(const CellIndex& from, const CellIndex& to, const CostFunction& cost) const;

    // The grid lines in white at half alpha, through the object's global position and scale.
    virtual void DebugRender(std::uint32_t unused);

    // Places the element on the cells under its object's position (registering it first).
    void UpdateElement(SpatialGridElement& element);
    // Takes the element off its cells; with unhook, also removes the callbacks registration set.
    void RemoveElement(SpatialGridElement& element, bool unhook);

    const WeakToken& GetWeakToken() const { return token; }

private:
    // The point in cell units along the two cell vectors; false when the vectors are parallel.
    bool ToCellUnits(const Vector& point, float& u, float& v) const;
    Vector DivideByOwnScale(const Vector& point) const;
    CellIndex IndexOfUnscaledPoint(const Vector& point) const;
    std::size_t CellKey(const CellIndex& cell) const { return std::size_t(cell.i) * std::size_t(sizeJ) + cell.j; }
    CellsRange RangeAround(const CellIndex& anchor, const SpatialGridElement& element) const;
    template <typename Visit> void WalkRange(const CellsRange& range, Visit&& visit) const;
    void Hook(SpatialGridElement& element);
    static void Unhook(SpatialGridElement& element);

    std::vector<Cell> cells;
    int sizeI = 0;
    int sizeJ = 0;
    Vector cellOffsetI;
    Vector cellOffsetJ;
    std::unordered_map<const SpatialGridElement*, CellIndex> registered;
    WeakToken token;
};

} // namespace Components
} // namespace Kavo
