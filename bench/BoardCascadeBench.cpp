// Resolves seeded random swaps on a 9 x 9 board with spawners along the top row and reports the
// CPU time per frame while cells are busy (matches, falls, refills and the cascades they start).
// Usage: bench_board_cascade [moves [passes]]

#include "BenchMatch3.h"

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
#include <random>
#include <vector>

namespace
{

using BenchMatch3::CpuSeconds;

bool AnyBusy(const Kavo::Match3::Board& board)
{
    for (const Kavo::Match3::CellPtr& cell : board.GetNonEmptyCells())
        if (cell->IsBusy())
            return true;
    return false;
}

// The CPU time of every busy frame of one pass over the seeded moves, in playing order.
struct Pass
{
    std::vector<double> frames;
    // The move each frame belongs to.
    std::vector<int> moves;
    int accepted = 0;
};

Pass PlayMoves(int moves)
{
    Pass pass;
    Kavo::SetRandomState(20261217);
    auto board = boost::dynamic_pointer_cast<Kavo::Match3::Board>(Kavo::CreateObject("Levels/BenchBoard"));
    if (!board)
        return pass;
    const float step = 1.0f / 32;
    for (int n = 0; n < 8; ++n)
        Kavo::RunUpdatePipe(board, step);

    std::mt19937 random(1217);
    std::uniform_int_distribution<int> place(0, 8);
    std::uniform_int_distribution<int> direction(0, 3);
    const int di[] = {0, 1, 0, -1};
    const int dj[] = {1, 0, -1, 0};
    for (int move = 0; move < moves; ++move)
    {
        const int i = place(random);
        const int j = place(random);
        const int d = direction(random);
        if (board->InterchangeCells(i + di[d], j + dj[d], i, j))
            ++pass.accepted;
        for (int frame = 0; frame < 2000 && (frame < 2 || AnyBusy(*board)); ++frame)
        {
            const double start = CpuSeconds();
            Kavo::RunUpdatePipe(board, step);
            pass.frames.push_back(CpuSeconds() - start);
            pass.moves.push_back(move);
        }
    }
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    const int moves = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    Kavo::ModelManager models;
    Kavo::Storage storage;
    Kavo::ObjectFactory factory;
    Kavo::GetDataServices().modelManager = &models;
    Kavo::GetDataServices().storage = &storage;
    storage.Mount(boost::filesystem::path(KAVO_MATCH3_DATA), true);
    Kavo::SetObjectFactory(&factory);
    Kavo::RegisterObjectTypes(factory);
    Kavo::ScriptManager::GetInstance()->SetStorage(&storage);

    // The seeded passes play the same frames: each frame's least time over the passes leaves out
    // what the machine's other work added to single runs.
    Pass first = PlayMoves(moves);
    std::vector<double> least = first.frames;
    std::vector<double> firstPass = first.frames;
    for (int n = 1; n < passes; ++n)
    {
        const Pass again = PlayMoves(moves);
        if (again.frames.size() != least.size())
        {
            std::fprintf(stderr, "pass %d played %zu frames, the first %zu\n", n, again.frames.size(), least.size());
            return 1;
        }
        for (std::size_t f = 0; f < least.size(); ++f)
            least[f] = std::min(least[f], again.frames[f]);
    }
    if (least.empty())
    {
        std::fprintf(stderr, "the bench board did not load or played no frame\n");
        return 1;
    }
    const auto report = [](const char* what, std::vector<double> frames) {
        double total = 0;
        for (double seconds : frames)
            total += seconds;
        std::sort(frames.begin(), frames.end());
        std::printf("%s: mean %.3f ms, p99 %.3f ms, worst %.3f ms\n", what, 1000 * total / double(frames.size()),
                    1000 * frames[frames.size() * 99 / 100], 1000 * frames.back());
    };
    std::printf("moves %d, accepted %d, busy frames %zu, passes %d\n", moves, first.accepted, least.size(), passes);
    report("CPU time per busy frame, first pass", firstPass);
    report("CPU time per busy frame, least of the passes", least);
    const std::size_t worst = std::size_t(std::max_element(least.begin(), least.end()) - least.begin());
    std::printf("slowest frame: move %d, frame %zu of the pass\n", first.moves[worst], worst);
    Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
    Kavo::SetObjectFactory(nullptr);
    Kavo::GetDataServices().modelManager = nullptr;
    Kavo::GetDataServices().storage = nullptr;
    return 0;
}
