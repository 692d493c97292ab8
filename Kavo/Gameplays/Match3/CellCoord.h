#pragma once

#include <boost/shared_ptr.hpp>

#include <deque>
#include <vector>

namespace Kavo
{
namespace Match3
{

class Cell;
using CellPtr = boost::shared_ptr<Cell>;
// Rows of columns; an empty pointer is a hole in the board.
using CellGrid = std::vector<std::vector<CellPtr>>;

// A cell's row (0 at the top) and column (0 at the left).
struct CellCoord
{
    CellCoord() = default;
    CellCoord(int i, int j) : i(i), j(j) {}

    bool operator==(const CellCoord& other) const { return i == other.i && j == other.j; }
    bool operator!=(const CellCoord& other) const { return !(*this == other); }
    // Column by column, then by row.
    bool operator<(const CellCoord& other) const { return j != other.j ? j < other.j : i < other.i; }

    // Up, down, left, right; not checked against any grid.
    std::vector<CellCoord> GetOrthogonalNeighbours() const;

    // The coordinate that names no cell.
    static const CellCoord Invalid;

    int i = 0;
    int j = 0;
};

// Two cells, compared without order.
struct CellCoordsPair
{
    CellCoordsPair() = default;
    CellCoordsPair(const CellCoord& coord1, const CellCoord& coord2) : coord1(coord1), coord2(coord2) {}

    bool operator==(const CellCoordsPair& other) const;
    int GetDI() const;
    int GetDJ() const;
    bool IsOrthogonalNeighbours() const;
    // Distances adding up to 2: touching at a corner, and also two apart in one row or column
    // (level scripts rely on the wider reading).
    bool IsDiagonalNeighbours() const;
    bool IsNeighbours() const { return IsOrthogonalNeighbours() || IsDiagonalNeighbours(); }

    CellCoord coord1;
    CellCoord coord2;
};

// The cells of one run of matching chips, in board order.
struct PossibleMatch
{
    bool IsEmpty() const { return coords.empty(); }
    std::deque<CellCoord> coords;
};

// False unless both cells hold chips that match.
bool AreCellsMatching(const CellPtr& a, const CellPtr& b, bool userSwap);
// The candidate matches every cell of the list (an empty list: true).
bool AllCellsMatch(const CellPtr& candidate, const std::vector<CellPtr>& cells, bool userSwap);
// No empty pointer, and a with b, b with c, a with c.
bool AreThreeCellsMatching(bool userSwap, const CellPtr& a, const CellPtr& b, const CellPtr& c);

} // namespace Match3
} // namespace Kavo
