// Loads square match-3 boards of the demo game's cells and chips (textures kept as sizes only) and
// reports, per cell: the CPU time of parsing the board model, of making the board (every cell with
// its background, a random chip and its states, the spawners along the top row), of the show (its
// first match test and fall test over every cell), of a reshuffle (every cell locked and let go),
// of refilling every cell with SetRandomChip, of one update pass over the resting board, of taking
// every chip away (each freed cell schedules the fall tests above it) with the two updates after,
// and of destroying the board; and the heap the board holds per cell. A board of n cells should
// cost O(n) in every step: the figures per cell stay close from the smallest side to the largest.
// Usage: bench_board_load [side ...] (default 32 128 256)

#include "BenchMatch3.h"

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include <boost/filesystem.hpp>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using BenchMatch3::CpuSeconds;

// Bytes the heap has handed out and not had back.
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// A side x side board on the demo game's board model; spawners along the top row, random chips.
void WriteBoardModel(const boost::filesystem::path& file, int side)
{
    std::ofstream out(file.string());
    out << "<Model PARENT=\"Levels/Board\" TYPE=\"Kavo::Match3::Board\">\n"
           "<Array NAME=\"ChipsForRandom\"><Value>Levels/Chips/Red</Value><Value>Levels/Chips/Green</Value>"
           "<Value>Levels/Chips/Blue</Value><Value>Levels/Chips/Yellow</Value></Array>\n"
           "<Data NAME=\"Components\"><Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/>"
           "<Data NAME=\"Script\" Type=\"Kavo::Components::Script\" Path=\"Levels/BenchBoard.lua\" "
           "ClassName=\"BenchBoard\"/></Data>\n<Array NAME=\"Cells\">\n";
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            out << "<Data I=\"" << i << "\" J=\"" << j << "\"" << (i == 0 ? " IsSpawn=\"true\"" : "") << "/>\n";
    out << "</Array>\n</Model>\n";
}

struct Figures
{
    double parse = 0, load = 0, show = 0, reshuffle = 0, refill = 0, frame = 0, clear = 0, destroy = 0;
    double modelBytes = 0, boardBytes = 0;
    int cells = 0;
};

Figures Measure(Kavo::ModelManager& models, int side)
{
    Figures figures;
    const std::string path = "Bench/Load" + std::to_string(side);
    double heap = HeapBytes();
    double start = CpuSeconds();
    models.GetModel(path);
    figures.parse = CpuSeconds() - start;
    figures.modelBytes = HeapBytes() - heap;

    heap = HeapBytes();
    start = CpuSeconds();
    Kavo::Match3::BoardPtr board =
        boost::dynamic_pointer_cast<Kavo::Match3::Board>(Kavo::CreateObject(path));
    figures.load = CpuSeconds() - start;
    if (!board)
        return figures;
    figures.boardBytes = HeapBytes() - heap;
    figures.cells = int(board->GetNonEmptyCells().size());

    // The show runs on the first update after the show time (0.25 s).
    start = CpuSeconds();
    for (int n = 0; n < 3 && !board->IsShown(); ++n)
        Kavo::RunUpdatePipe(board, 0.125f);
    figures.show = CpuSeconds() - start;

    start = CpuSeconds();
    board->ApplyReshuffleRequest();
    Kavo::RunUpdatePipe(board, 1.0f / 60);
    board->OnReshuffleFinish();
    figures.reshuffle = CpuSeconds() - start;

    start = CpuSeconds();
    for (const Kavo::Match3::CellCoord& c : std::vector<Kavo::Match3::CellCoord>(board->GetNonEmptyCellCoords()))
        board->SetRandomChip(c);
    figures.refill = CpuSeconds() - start;

    Kavo::RunUpdatePipe(board, 1.0f / 60);
    start = CpuSeconds();
    Kavo::RunUpdatePipe(board, 1.0f / 60);
    figures.frame = CpuSeconds() - start;

    // Every chip leaves at once: each free cell asks its neighbours above to fall (the refill of a
    // board that matched everywhere), and the next two updates run those tests.
    start = CpuSeconds();
    for (const Kavo::Match3::CellPtr& cell : std::vector<Kavo::Match3::CellPtr>(board->GetNonEmptyCells()))
        cell->SetChip(std::string());
    Kavo::RunUpdatePipe(board, 1.0f / 60);
    Kavo::RunUpdatePipe(board, 1.0f / 60);
    figures.clear = CpuSeconds() - start;

    start = CpuSeconds();
    board.reset();
    figures.destroy = CpuSeconds() - start;
    models.UnregisterModel(path);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sides;
    for (int a = 1; a < argc; ++a)
        sides.push_back(std::atoi(argv[a]));
    if (sides.empty())
        sides = {32, 128, 256};

    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("kavo-bench-%%%%-%%%%");
    boost::filesystem::create_directories(folder / "Bench");
    for (int side : sides)
        WriteBoardModel(folder / "Bench" / ("Load" + std::to_string(side) + ".xml"), side);

    BenchMatch3::Services services;
    // The level script that agrees to everything comes from the match-3 test data; the demo game's
    // models come after it, so that they win where both have a file.
    services.storage.Mount(boost::filesystem::path(KAVO_MATCH3_DATA), true);
    services.storage.Mount(boost::filesystem::path(KAVO_DEMO_DATA), true);
    services.storage.Mount(folder, true);
    Kavo::SetRandomState(20261217);

    std::printf("%5s %6s | us per cell: %6s %7s %6s %9s %6s %6s %6s %7s | KiB per cell: %5s %6s\n", "side",
                "cells", "parse", "load", "show", "reshuffle", "refill", "frame", "clear", "destroy", "model",
                "board");
    for (int side : sides)
    {
        const Figures f = Measure(services.models, side);
        if (f.cells == 0)
        {
            std::fprintf(stderr, "the board of side %d did not load\n", side);
            return 1;
        }
        const double us = 1e6 / f.cells;
        std::printf("%5d %6d | %19.2f %7.2f %6.2f %9.2f %6.2f %6.2f %6.2f %7.2f | %19.2f %6.2f\n", side, f.cells,
                    f.parse * us, f.load * us, f.show * us, f.reshuffle * us, f.refill * us, f.frame * us,
                    f.clear * us, f.destroy * us, f.modelBytes / 1024 / f.cells, f.boardBytes / 1024 / f.cells);
    }

    boost::system::error_code ignored;
    boost::filesystem::remove_all(folder, ignored);
    return 0;
}
