// Resolves seeded random swaps on a 9 x 9 board with spawners along the top row and reports the
// CPU time per frame while cells are busy (matches, falls, refills and the cascades they start).
// Usage: bench_board_cascade [moves]

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

namespace
{

double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

bool AnyBusy(const Kavo::Match3::Board& board)
{
    for (const Kavo::Match3::CellPtr& cell : board.GetNonEmptyCells())
        if (cell->IsBusy())
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const int moves = argc > 1 ? std::atoi(argv[1]) : 1000;
    Kavo::ModelManager models;
    Kavo::Storage storage;
    Kavo::ObjectFactory factory;
    Kavo::GetDataServices().modelManager = &models;
    Kavo::GetDataServices().storage = &storage;
    storage.Mount(boost::filesystem::path(KAVO_MATCH3_DATA), true);
    Kavo::SetObjectFactory(&factory);
    Kavo::RegisterObjectTypes(factory);
    Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
    Kavo::SetRandomState(20261217);

    auto board = boost::dynamic_pointer_cast<Kavo::Match3::Board>(Kavo::CreateObject("Levels/BenchBoard"));
    if (!board)
    {
        std::fprintf(stderr, "the bench board did not load\n");
        return 1;
    }
    const float step = 1.0f / 32;
    for (int n = 0; n < 8; ++n)
        Kavo::RunUpdatePipe(board, step);

    std::mt19937 random(1217);
    std::uniform_int_distribution<int> place(0, 8);
    std::uniform_int_distribution<int> direction(0, 3);
    const int di[] = {0, 1, 0, -1};
    const int dj[] = {1, 0, -1, 0};
    long busyFrames = 0;
    double busySeconds = 0;
    double worstFrame = 0;
    int accepted = 0;
    for (int move = 0; move < moves; ++move)
    {
        const int i = place(random);
        const int j = place(random);
        const int d = direction(random);
        if (board->InterchangeCells(i + di[d], j + dj[d], i, j))
            ++accepted;
        for (int frame = 0; frame < 2000 && (frame < 2 || AnyBusy(*board)); ++frame)
        {
            const double start = CpuSeconds();
            Kavo::RunUpdatePipe(board, step);
            const double spent = CpuSeconds() - start;
            ++busyFrames;
            busySeconds += spent;
            worstFrame = std::max(worstFrame, spent);
        }
    }
    std::printf("moves %d, accepted %d, busy frames %ld\n", moves, accepted, busyFrames);
    std::printf("CPU time per busy frame: mean %.3f ms, worst %.3f ms\n", 1000 * busySeconds / double(busyFrames),
                1000 * worstFrame);
    board.reset();
    Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
    Kavo::SetObjectFactory(nullptr);
    Kavo::GetDataServices().modelManager = nullptr;
    Kavo::GetDataServices().storage = nullptr;
    return 0;
}
