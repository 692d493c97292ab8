#include "Kavo/Gameplays/Match3/CellCoord.h"

#include "Kavo/Gameplays/Match3/Cell.h"

#include <cstdlib>

namespace Kavo
{
namespace Match3
{

const CellCoord CellCoord::Invalid(-1, -1);

std::vector<CellCoord> CellCoord::GetOrthogonalNeighbours() const
{
    return {CellCoord(i - 1, j), CellCoord(i + 1, j), CellCoord(i, j - 1), CellCoord(i, j + 1)};
}

bool CellCoordsPair::operator==(const CellCoordsPair& other) const
{
    return (coord1 == other.coord1 && coord2 == other.coord2) || (coord1 == other.coord2 && coord2 == other.coord1);
}

int CellCoordsPair::GetDI() const
{
    return std::abs(coord1.i - coord2.i);
}

int CellCoordsPair::GetDJ() const
{
    return std::abs(coord1.j - coord2.j);
}

bool CellCoordsPair::IsOrthogonalNeighbours() const
{
    return GetDI() + GetDJ() == 1;
}

bool CellCoordsPair::IsDiagonalNeighbours() const
{
    return GetDI() + GetDJ() == 2;
}

bool AreCellsMatching(const CellPtr& a, const CellPtr& b, bool userSwap)
{
    return a && b && a->IsMatching(*b, userSwap);
}

bool AllCellsMatch(const CellPtr& candidate, const std::vector<CellPtr>& cells, bool userSwap)
{
    for (const CellPtr& cell : cells)
        if (!AreCellsMatching(candidate, cell, userSwap))
            return false;
    return true;
}

bool AreThreeCellsMatching(bool userSwap, const CellPtr& a, const CellPtr& b, const CellPtr& c)
{
    if (!a || !b || !c)
        return false;
    return AreCellsMatching(a, b, userSwap) && AreCellsMatching(b, c, userSwap) && AreCellsMatching(a, c, userSwap);
}

} // namespace Match3
} // namespace Kavo
