// Level scripts that free what the board is walking or running: the board's hooks during its
// destruction, a hook that removes the board's cells locker, scripts that remove a cell's queued
// job. Each runs through the real engine (under the sanitizers in the test build) and must end in
// a Lua error, a refusal or a correct result, and the board must go on afterwards.

#include "Match3TestSupport.h"
#include "tests/support/CaseNames.h"

#include "Kavo/Gameplays/Match3/Board.h"
#include "tests/object/ObjectTestSupport.h"

#include <boost/weak_ptr.hpp>

#include <cctype>
#include <functional>
#include <ostream>

using namespace Kavo::Match3;

namespace KavoTest
{
namespace
{

// Declared early because the case below names the fixture in its function type, while the fixture
// in turn needs the complete case as its parameter type.
class HostileBoardScripts;

struct HostileBoardCase
{
    const char* name;
    // Lua run once the board is shown (globals: test_board; "hostile" holds the level's hooks).
    const char* script;
    // The engine's own work afterwards; may check the outcome.
    std::function<void(HostileBoardScripts&)> engineStep;
    // A fragment of the expected Lua error; null when the board copes without one.
    const char* reported;
};

class HostileBoardScripts : public Match3Fixture, public ::testing::WithParamInterface<HostileBoardCase>
{
public:
    // Public, because the engineStep functions call it from outside the class. The default is
    // 0.0625 s, half the step of the other cell tests, and it hides the fixture's own Step.
    void Step(float dt = 0.0625f) { Match3Fixture::Step(dt); }

    bool AnyBusy() const { return AnyCellBusy(*board); }
    void Settle() { Match3Fixture::Settle(*board); }

    BoardPtr board;

protected:
    void SetUp() override
    {
        // The cast gives null for an object that is no Board, and the assertion then ends the
        // set-up. TearDown still runs in that case, with no board.
        board = boost::dynamic_pointer_cast<Board>(Kavo::CreateObject("Levels/HostileBoard"));
        ASSERT_NE(nullptr, board);
        board->AttachTo(game.GetRootObject());
        // Gives the board up to 16 steps, 1 s, to appear. Settling afterwards lets the opening
        // moves end before a script sees the board.
        for (int n = 0; n < 16 && !board->IsShown(); ++n)
            Step();
        ASSERT_TRUE(board->IsShown());
        Settle();
        luabind::globals(ObjectLua())["test_board"] = board;
    }

    void TearDown() override
    {
        // A case may have dropped the board itself, so it can be null here. The Lua globals go
        // last: they can hold the board, its locker or results that the next case would read as
        // its own.
        if (board)
            board->Detach();
        board.reset();
        RunObjectLua("test_board = nil hostile = nil seen = nil kept = nil destroyed = nil collectgarbage()");
    }
};

const HostileBoardCase hostileBoardCases[] = {
    {"level script calls board methods in OnDestroy",
     "hostile = { OnDestroy = function(self)\n"
     "  local b = self.o\n"
     "  seen = b:IsCellExists(1, 1) and b:GetCell(1, 1):HasChip() and\n"
     "         b:GetNonEmptyCellCoordsVector():size() == 9 and b:GetCellsLocker() ~= nil\n"
     "  b:DeselectCells() b:GetCell(0, 0):SetChip('Chips/Blue')\n"
     "end }",
     [](HostileBoardScripts& t)
     {
         // Lua's reference goes first, so that the reset below can drop the last one. The hook's
         // answer lies in a global because the board is gone when it is checked.
         RunObjectLua("test_board = nil collectgarbage()");
         t.board->Detach();
         t.board.reset();
         EXPECT_TRUE(Eval<bool>("seen"));
     },
     nullptr},
    {"hook removes the cells locker while it locks, then a reshuffle",
     "hostile = { OnCellJobsStart = function(self, c)\n"
     "  local locker = self.o:GetCellsLocker()\n"
     "  if locker then kept = locker locker:Remove() end\n"
     "end }",
     [](HostileBoardScripts& t)
     {
         // The hook removes the locker in the middle of this call, which still succeeds. The
         // second request finds no locker and is refused.
         EXPECT_TRUE(t.board->ApplyReshuffleRequest());
         EXPECT_EQ(nullptr, t.board->GetLocker());
         EXPECT_FALSE(t.board->ApplyReshuffleRequest()) << "no locker, no reshuffle";
         t.board->OnReshuffleFinish();
         t.Settle();
         EXPECT_FALSE(t.AnyBusy()) << "the removed locker let its cells go";
         // Lua still holds the removed locker. The call must raise the expected error rather than
         // reach into a component without an owner.
         RunObjectLua("kept:IsActive()");
     },
     "is not attached"},
    {"queued slide removed from a script",
     "",
     [](HostileBoardScripts& t)
     {
         ASSERT_TRUE(t.board->InterchangeCells(2, 1, 1, 1));
         // The last statement uses the removed job and raises the expected error, so "seen" has to
         // be set before it.
         RunObjectLua("local cell = test_board:GetCell(1, 1)\n"
                      "local job = cell:GetJob('CellSlideItem')\n"
                      "job:Remove()\n"
                      "seen = cell:GetJob('CellSlideItem') == nil\n"
                      "job:IsLocked()");
         EXPECT_TRUE(Eval<bool>("seen")) << "the removed job left the queue";
         t.Settle();
     },
     "is not attached"},
    {"hook removes the slide that starts a cell's queue",
     "hostile = { OnCellJobsStart = function(self, c)\n"
     "  local job = self.o:GetCell(c):GetJob('CellSlideItem')\n"
     "  if job and not seen then seen = true job:Remove() end\n"
     "end }",
     [](HostileBoardScripts& t)
     {
         // The hook runs inside this call and takes the slide out as the queue starts. Its "seen"
         // flag limits that to one slide, and the exchange still reports success.
         ASSERT_TRUE(t.board->InterchangeCells(2, 1, 1, 1));
         EXPECT_TRUE(Eval<bool>("seen"));
         t.Settle();
         for (const CellPtr& cell : t.board->GetNonEmptyCells())
             EXPECT_EQ(nullptr, cell->GetJob("CellSlideItem"));
     },
     nullptr},
    {"board that its level, its locker's callbacks and a cell's hook name, dropped by everything else",
     "hostile = { OnDestroy = function(self)\n"
     "  destroyed = (destroyed or 0) + 1 seen = self.state .. ' ' .. tostring(self.board ~= nil)\n"
     "end, OnCellJobsStart = function(self, c)\n"
     "  self.board, self.state = self.o:shared_from_this(), 'kept'\n"
     "  local cell = self.o:GetCell(c) self.cell = cell self.job = cell:GetJob('CellSlideItem')\n"
     "end }\n"
     "local board = test_board\n"
     "board:GetCellsLocker():Start(false, false, false, function() return board end, function() return board end)",
     [](HostileBoardScripts& t)
     {
         // Starts the slides that make the hook store the board, a cell and a job in the level's
         // own table. The board then owns a script that refers back to it.
         ASSERT_TRUE(t.board->InterchangeCells(2, 1, 1, 1));
         t.Settle();
         // A weak pointer watches the board without keeping it alive.
         const boost::weak_ptr<Kavo::Object> gone = t.board;
         t.board->Detach();
         t.board.reset();
         RunObjectLua("test_board = nil");
         // Two rounds of collection and a step give the references between Lua and the engine time
         // to come apart. The hook must then have run once, with its stored fields still readable.
         for (int round = 0; round < 2; ++round)
         {
             Kavo::ScriptManager::GetInstance()->CollectGarbage();
             t.Step();
         }
         EXPECT_TRUE(gone.expired());
         EXPECT_EQ("kept true", Eval<std::string>("seen"));
         EXPECT_EQ(1, Eval<int>("destroyed"));
     },
     nullptr},
};

TEST_P(HostileBoardScripts, EndsInAReportOrAResultAndTheBoardGoesOn)
{
    const HostileBoardCase& hostile = GetParam();
    ScriptReports reports;
    // The script is loaded and checked on its own, so an error in its text is not taken for the
    // one the case expects.
    RunObjectLua(hostile.script);
    ASSERT_EQ("", reports.Take()) << "the script loads";
    hostile.engineStep(*this);
    const std::string heard = reports.Take();
    if (hostile.reported)
        EXPECT_NE(std::string::npos, heard.find(hostile.reported)) << heard;
    else
        EXPECT_EQ("", heard);

    Step();
    // Some cases destroy the board; the others must still be able to come to rest.
    if (board)
        Settle();
    // Lua must still evaluate code, and no value may be left on its stack after the errors.
    EXPECT_EQ(2, Eval<int>("1 + 1"));
    EXPECT_EQ(0, lua_gettop(ObjectLua()));
}

// GoogleTest finds this through the argument's namespace and prints the name instead of the raw
// bytes of the case.
void PrintTo(const HostileBoardCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}


// GoogleTest takes letters, digits and underscores in a parameter's name, so the sentences in the
// case names cannot be used as they stand.
INSTANTIATE_TEST_SUITE_P(Levels, HostileBoardScripts, ::testing::ValuesIn(hostileBoardCases), CaseNameOf<HostileBoardCase>);

} // namespace
} // namespace KavoTest
