/*
 * Does the arithmetic on board coordinates and the match tests on cells. Distances between two
 * coordinates feed the neighbour tests, and the group tests are built from AreCellsMatching, which
 * checks for empty pointers before asking the first cell. Nothing here looks at a grid, so callers
 * check bounds themselves.
 */
#include "Kavo/Gameplays/Match3/CellCoord.h"

#include "Kavo/Gameplays/Match3/Cell.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace Kavo
{
namespace Match3
{

const CellCoord CellCoord::Invalid(-1, -1);

namespace
{

// Scripts may give any int: a neighbour past the end of the range wraps round (and names no cell).
int Step(int value, int by)
{
    // Unsigned addition is defined to wrap, whereas signed overflow is undefined behaviour.
    return static_cast<int>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(by));
}

int Distance(int a, int b)
{
    // Widening before subtracting avoids int overflow: 2147483647 and -1 are 2147483648 apart,
    // which is then capped to 2147483647.
    const long long distance = std::llabs(static_cast<long long>(a) - b);
    return distance > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(distance);
}

} // namespace

std::vector<CellCoord> CellCoord::GetOrthogonalNeighbours() const
{
    return {CellCoord(Step(i, -1), j), CellCoord(Step(i, 1), j), CellCoord(i, Step(j, -1)), CellCoord(i, Step(j, 1))};
}

bool CellCoordsPair::operator==(const CellCoordsPair& other) const
{
    return (coord1 == other.coord1 && coord2 == other.coord2) || (coord1 == other.coord2 && coord2 == other.coord1);
}

int CellCoordsPair::GetDI() const
{
    return Distance(coord1.i, coord2.i);
}

int CellCoordsPair::GetDJ() const
{
    return Distance(coord1.j, coord2.j);
}

bool CellCoordsPair::IsOrthogonalNeighbours() const
{
    return (GetDI() == 1 && GetDJ() == 0) || (GetDI() == 0 && GetDJ() == 1);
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
    // All three pairs are tested, since a matching b and b matching c is not taken to imply that a
    // matches c.
    return AreCellsMatching(a, b, userSwap) && AreCellsMatching(b, c, userSwap) && AreCellsMatching(a, c, userSwap);
}

} // namespace Match3
} // namespace Kavo
