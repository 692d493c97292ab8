// Plays the demo game's level 6 (8 x 8, gold tiles and stones) through demo/Levels/Levels.lua and
// blows every cell again and again, so the whole board matches, falls and refills; reports the CPU
// time of the update pass per frame (board, level script, chip states, effects) while cells are
// busy. Drawing is left out: this measures what the level itself costs a frame.
// Usage: bench_level_cascade [cascades]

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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using BenchMatch3::CpuSeconds;

// Reads the global that the script function bench_check() last wrote, so that function has to run
// first for the answer to be current. An unset global counts as not busy.
bool Busy()
{
    return Kavo::ScriptManager::GetInstance()->GetGlobalInt("bench_busy", 0) != 0;
}

// Takes a copy so that sorting leaves the caller's frame order intact, which main needs to find
// the worst frame. The index is p times the count, rounded down: for 200 values, 0.95 gives index
// 190, and 1.0 gives 200, clamped to 199, the maximum. No values give 0.
double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    const int cascades = argc > 1 ? std::atoi(argv[1]) : 50;
    BenchMatch3::Services services;
    services.storage.Mount(boost::filesystem::path(KAVO_DEMO_DATA), true);
    Kavo::ScriptManager* scripts = Kavo::ScriptManager::GetInstance();
    // A fixed state makes the engine's random sequence start the same in every run.
    Kavo::SetRandomState(20261217);

    Kavo::ObjectPtr root = Kavo::CreateEmptyObject();
    scripts->RunFile("Levels/Levels.lua");
    // Hands the root to Lua as a global, since the script text below can only refer to it by name.
    luabind::globals(scripts->GetLuaState())["bench_root"] = root;
    // Leaves the globals that the loop relies on: the running level, a function that blows each
    // existing cell of the 8 x 8 board, and a check that turns the busy state into 1 or 0, because
    // Busy reads an integer.
    scripts->RunString("Levels.Start(6, bench_root, function() end)\n"
                       "bench_level = Levels.Running.level\n"
                       "bench_level.moves = 1000000\n"
                       "function bench_blow_all()\n"
                       "  for i = 0, 7 do for j = 0, 7 do\n"
                       "    if bench_level.o:IsCellExists(i, j) then\n"
                       "      bench_level.o:BlowCell(Kavo.Match3.Board.CellCoord(i, j), 0)\n"
                       "    end\n"
                       "  end end\n"
                       "end\n"
                       "function bench_check() bench_busy = bench_level:AnyCellBusy() and 1 or 0 end");
    const float step = 1.0f / 60;
    // One second of game time passes untimed, so the level's start is not part of the figures.
    for (int n = 0; n < 60; ++n)
        Kavo::RunUpdatePipe(root, step);

    std::vector<double> frames;
    std::vector<int> frameInCascade;
    for (int cascade = 0; cascade < cascades; ++cascade)
    {
        scripts->RunString("bench_blow_all()");
        // The limit of 2000 frames, about 33 seconds of game time, ends a cascade that never
        // settles.
        for (int frame = 0; frame < 2000; ++frame)
        {
            // Only the update pass lies between the two clock readings; the busy check runs after
            // them and is not charged to the frame.
            const double start = CpuSeconds();
            Kavo::RunUpdatePipe(root, step);
            frames.push_back(CpuSeconds() - start);
            frameInCascade.push_back(frame);
            scripts->RunString("bench_check()");
            // At least four updates run before an idle board can end the cascade, so a blow that
            // has not yet shown up as busy cells is not mistaken for the end.
            if (frame > 2 && !Busy())
                break;
        }
    }
    double total = 0;
    for (double f : frames)
        total += f;
    // Both vectors grow together, so the position of the slowest time also finds its frame number
    // within its cascade.
    const std::size_t worst = std::size_t(std::max_element(frames.begin(), frames.end()) - frames.begin());
    std::printf("cascades %d, busy frames %zu, the worst is frame %d of its cascade\n", cascades, frames.size(),
                frameInCascade.empty() ? 0 : frameInCascade[worst]);
    std::printf("CPU time per busy frame: mean %.3f ms, p50 %.3f, p95 %.3f, p99 %.3f, worst %.3f ms\n",
                1000 * total / double(frames.size()), 1000 * Percentile(frames, 0.5), 1000 * Percentile(frames, 0.95),
                1000 * Percentile(frames, 0.99), 1000 * Percentile(frames, 1.0));
    // Lua's references go first and the collection runs at once; otherwise the script state would
    // still hold the root after the reset below.
    scripts->RunString("Levels.Abort() bench_level = nil bench_root = nil collectgarbage()");
    root.reset();
    return 0;
}
