// Path search on a 100 x 100 spatial grid with 30 % of its cells walled ('x'), the walls given by
// one element covering the whole grid. Runs searches between random open cells and prints the time
// per search and how many found a path. Usage: bench_path_search [searches]

#include "Kavo/object/Components/SpatialGrid.h"
#include "Kavo/object/Components/SpatialGridElement.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{

using Kavo::Components::SpatialGrid;
using CellIndex = SpatialGrid::CellIndex;

// One side length serves the grid, the wall element and the rows of wall text, which must all
// agree in size.
const int Side = 100;
const double WallShare = 0.3;

} // namespace

int main(int argc, char** argv)
{
    const int searches = argc > 1 ? std::atoi(argv[1]) : 2000;

    Kavo::ObjectPtr board = Kavo::CreateEmptyObject();
    board->AddComponent<Kavo::Components::Transform>("Transform");
    Kavo::DataStorage gridData;
    gridData.Set("SizeI", Side);
    gridData.Set("SizeJ", Side);
    // A step in i moves 10 units along y and a step in j moves 10 along x, so i is the row and j
    // the column: cell (3, 7) lies 70 across and 30 down the y axis from cell (0, 0).
    gridData.Set("CellOffsetI_X", 0.0f);
    gridData.Set("CellOffsetI_Y", 10.0f);
    gridData.Set("CellOffsetJ_X", 10.0f);
    gridData.Set("CellOffsetJ_Y", 0.0f);
    auto* grid = static_cast<SpatialGrid*>(board->AddComponent(new SpatialGrid(*board, gridData), "Grid"));

    // The fixed seed gives the same walls and the same searches on every run with the same
    // standard library, so times can be compared.
    std::mt19937 random(20261217);
    std::bernoulli_distribution isWall(WallShare);
    Kavo::DataStorage::StringList rows(Side, std::string(Side, '.'));
    for (std::string& row : rows)
        for (char& cell : row)
            if (isWall(random))
                cell = 'x';

    // An even block reaches one cell further up: anchored at 49 it covers 0..99.
    Kavo::ObjectPtr walls = Kavo::CreateEmptyObject();
    walls->AddComponent<Kavo::Components::Transform>("Transform")
        ->SetPosition(grid->GetPositionByIndex(CellIndex(Side / 2 - 1, Side / 2 - 1)));
    Kavo::DataStorage wallData;
    wallData.Set("SizeI", Side);
    wallData.Set("SizeJ", Side);
    wallData.SetArray("CellsStates", rows);
    walls->AddComponent(new Kavo::Components::SpatialGridElement(*walls, wallData), "Walls");
    walls->AttachTo(board);

    // Built from the same rows as the walls, so no search starts or ends in a walled cell.
    std::vector<CellIndex> open;
    for (int i = 0; i < Side; ++i)
        for (int j = 0; j < Side; ++j)
            if (rows[std::size_t(i)][std::size_t(j)] != 'x')
                open.push_back(CellIndex(i, j));
    // The upper bound is inclusive, hence the - 1; it relies on at least one cell being open.
    std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
    std::vector<std::pair<CellIndex, CellIndex>> pairs;
    // The pairs are drawn before the clock starts, which keeps the random generator out of the
    // measured time.
    for (int k = 0; k < searches; ++k)
        pairs.emplace_back(open[pick(random)], open[pick(random)]);

    // Returns 0 for every cell state, so this callback makes no cell dearer than another.
    const SpatialGrid::CostFunction cost = [](char) { return 0; };
    int found = 0;
    std::size_t steps = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& pair : pairs)
    {
        const SpatialGrid::Path path = grid->FindPath(pair.first, pair.second, cost);
        // An empty path means the goal wasn't reached. It adds nothing to steps either, so the
        // average length covers found paths only.
        found += path.empty() ? 0 : 1;
        steps += path.size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("path search, %dx%d grid, %.0f%% walls: %.3f ms per search (%d searches, %d found, %.1f cells per "
                "path)\n",
                Side, Side, WallShare * 100, seconds * 1000 / searches, searches, found,
                found ? double(steps) / found : 0.0);
    return 0;
}
