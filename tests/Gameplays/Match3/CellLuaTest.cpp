/*
 * Drives cells, chains and coordinates from Lua, first with calls that must fail and then with
 * calls that must work. Each test publishes a cell as the global test_cell, runs Lua text and
 * reads back the error reports or the globals the text has set. Lua shares the cell, so each test
 * ends by clearing that global and collecting garbage.
 */
#include "Match3TestSupport.h"

#include "tests/object/ObjectTestSupport.h"

using namespace Kavo::Match3;

namespace KavoTest
{

using CellLuaTest = Match3Fixture;

TEST_F(CellLuaTest, CallsOnMissingItemsRaiseLuaErrors)
{
    auto cell = MakeCell(Record());
    luabind::globals(ObjectLua())["test_cell"] = cell;
    // The cell is empty, so its calls lack something they need, such as a chip, a stone or a job.
    // A fresh chain has index 1, so 2 is out of its range.
    const char* calls[] = {
        "test_cell:MoveChip(Vector(0, 80), 320, false, false)",
        "test_cell:OnFallDown(320, false)",
        "test_cell:OnBackMatch()",
        "test_cell:SpawnChip('')",
        "test_cell:GetStone()",
        "test_cell:AddJob(nil, 'x')",
        "Components.Chain('Items/Chain'):SetStateIndex(2)",
    };
    for (const char* call : calls)
    {
        // Made anew for each call, so that one call's report cannot be counted for another.
        ScriptReports reports;
        RunObjectLua(call);
        EXPECT_EQ(1u, reports.lines.size()) << call;
    }
    RunObjectLua("test_cell = nil collectgarbage()");
}

TEST_F(CellLuaTest, ScriptsQueueWaitJobsAndReadCoordinates)
{
    auto cell = MakeCell(Record("Chips/Red"));
    luabind::globals(ObjectLua())["test_cell"] = cell;
    ScriptReports reports;
    // One chunk, because the local job must still be visible to AddJob. Creating the job does not
    // lock the cell; queuing it does.
    RunObjectLua("local job = Match3.CreateCellDoNothing(test_cell) "
                 "test_has_lock_before = Match3.HasDoNothingJobWithoutLifetime(test_cell) "
                 "test_cell:AddJob(job, 'ScriptWait') "
                 "test_has_lock = Match3.HasDoNothingJobWithoutLifetime(test_cell) "
                 "test_cell:RemoveJob(test_cell:GetJob('CellDoNothing')) "
                 "test_busy = test_cell:IsBusy() "
                 "local C = Kavo.Match3.Board.CellCoord "
                 "local P = Kavo.Match3.Board.CellCoordsPair "
                 "test_two_apart = P(C(2, 3), C(2, 5)):IsNeighbours() "
                 "test_corner = P(C(2, 3), C(3, 4)):IsDiagonalNeighbours() "
                 "test_chip_moves = test_cell:GetChip():GetMovementCondition() == Chip.MC_ONMATCH "
                 "test_chain_layer = Components.Chain('Items/Chain'):GetStateIndex()");
    // Checked first, since an error part way through would leave the later globals unset.
    EXPECT_EQ("", reports.Take());
    EXPECT_FALSE(Eval<bool>("test_has_lock_before"));
    EXPECT_TRUE(Eval<bool>("test_has_lock"));
    EXPECT_FALSE(Eval<bool>("test_busy"));
    EXPECT_TRUE(Eval<bool>("test_two_apart"));
    EXPECT_TRUE(Eval<bool>("test_corner"));
    EXPECT_TRUE(Eval<bool>("test_chip_moves"));
    EXPECT_EQ(1, Eval<int>("test_chain_layer"));
    RunObjectLua("test_cell = nil collectgarbage()");
}

} // namespace KavoTest
