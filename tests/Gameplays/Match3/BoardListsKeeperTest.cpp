// Level scripts against the board's lists and walks, on the real engine (under the sanitizers in
// the test build): lists of cells kept in a cell's own script own their cells as handles do, so the
// board and its cells go once nothing else holds them; hooks that stop or start the cells locker,
// or set the board's selection or input, from inside the engine's walks are heard once each and
// leave the state they set.

#include "Match3TestSupport.h"
#include "tests/support/CaseNames.h"

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/CellsLocker.h"
#include "tests/object/ObjectTestSupport.h"

#include <boost/weak_ptr.hpp>

#include <ostream>

using namespace Kavo::Match3;

namespace KavoTest
{
namespace
{

// One board is held twice, by the board member and by the Lua global test_board, and both must be
// let go before the board can die. Hooks report through the Lua function __hear, which appends
// each word and a '|' to heard, so a test compares one string for both order and count.
class BoardScripts : public Match3Fixture
{
protected:
    void Load(const char* path)
    {
        board = boost::dynamic_pointer_cast<Board>(Kavo::CreateObject(path));
        ASSERT_NE(nullptr, board);
        board->AttachTo(game.GetRootObject());
        // At most 16 steps of 0.0625, one second in all, for the show to run; the assertion after
        // the loop catches a board that is still not shown.
        for (int n = 0; n < 16 && !board->IsShown(); ++n)
            Step(0.0625f);
        ASSERT_TRUE(board->IsShown());
        // The board comes to rest before heard and __hear are set up, so a test's record starts
        // empty and holds nothing from loading or showing.
        Settle();
        luabind::globals(ObjectLua())["test_board"] = board;
        RunObjectLua("heard = '' function __hear(what) heard = heard .. what .. '|' end");
    }

    void TearDown() override
    {
        // ExpectBoardAndCellsGo may already have detached and reset the board.
        if (board)
            board->Detach();
        board.reset();
        // Clears the globals that several tests share. A leftover hostile table or a set again
        // flag would change what the next test's hooks do, and test_board would keep the board
        // alive.
        RunObjectLua("test_board, hostile, heard, __hear, again = nil, nil, nil, nil, nil collectgarbage()");
    }

    bool AnyBusy() const { return AnyCellBusy(*board); }
    // This overload hides the base class's Settle, which takes the board, so the call has to be
    // qualified.
    void Settle() { Match3Fixture::Settle(*board); }

    // Lets go of the board everywhere but in scripts: the board and every cell it had go.
    void ExpectBoardAndCellsGo()
    {
        // Weak pointers watch without owning. Entry 0 is the board and entry k is cell k - 1 of
        // the non-empty list, which is how the failure message below names them.
        std::vector<boost::weak_ptr<Kavo::Object>> gone{board};
        for (const CellPtr& cell : board->GetNonEmptyCells())
            gone.push_back(cell);
        board->Detach();
        board.reset();
        RunObjectLua("test_board = nil");
        // Repeated because an object released by one collection can itself hold references that
        // only a later collection finds free; the step lets the engine run in between.
        for (int round = 0; round < 3; ++round)
        {
            Kavo::ScriptManager::GetInstance()->CollectGarbage();
            Step();
        }
        for (std::size_t k = 0; k < gone.size(); ++k)
            EXPECT_TRUE(gone[k].expired()) << (k == 0 ? std::string("the board") : "cell " + std::to_string(k - 1));
    }

    BoardPtr board;
};

// --- Lists of cells ---

struct KeptListCase
{
    const char* name;
    // Lua that stores lists in "instance", the script instance of the cell (1, 1); "board" is the board.
    const char* keep;
};

// Adds only the parameter type; the cases run on the plain BoardScripts fixture.
class KeptBoardLists : public BoardScripts, public ::testing::WithParamInterface<KeptListCase>
{
};

// Each case closes a ring: the cell (1, 1) owns its script, the script's instance owns a list, and
// the list refers back to cells, this one among them in the non-empty list and in row 1. The last
// case does the same with lists the script changed itself, including a row it appended to the
// grid.
const KeptListCase keptListCases[] = {
    {"non-empty cells", "instance.kept = board:GetNonEmptyCellsVector()"},
    {"grid of rows", "instance.kept = board:GetCells()"},
    {"one row of the grid", "instance.kept = board:GetCells():get(1)"},
    {"lists copied, filled and set by the script",
     "instance.kept = vector_PObject(board:GetNonEmptyCellsVector())\n"
     "instance.kept:push_back(board:GetCell(1, 1)) instance.kept:set(0, board:GetCell(1, 1))\n"
     "instance.rows = board:GetCells() instance.rows:push_back(instance.kept)\n"
     "instance.rows:set(0, board:GetCells():get(2))"},
};

TEST_P(KeptBoardLists, LetTheCellAndItsBoardGo)
{
    Load("Levels/HostileBoard");
    ScriptReports reports;
    // Board and instance are Lua locals, so after this chunk the lists are reachable only through
    // the cell's own script, and test_board is the one global left to clear.
    RunObjectLua(std::string("local board = test_board\n"
                             "local instance = {}\n"
                             "function instance:OnDestroy() __hear('cell') end\n"
                             "board:GetCell(1, 1):AddComponent('Kavo::Components::Script', 'Kept'):SetHandler(instance)\n") +
                 GetParam().keep);
    ASSERT_EQ("", reports.Take());
    ExpectBoardAndCellsGo();
    // Exactly one entry: the script of cell (1, 1) heard OnDestroy once, neither skipped nor
    // repeated.
    EXPECT_EQ("cell|", Eval<std::string>("heard"));
    EXPECT_EQ("", reports.Take());
}

INSTANTIATE_TEST_SUITE_P(Lists, KeptBoardLists, ::testing::ValuesIn(keptListCases), CaseNameOf<KeptListCase>);

TEST_F(BoardScripts, ListsOfCellsAreObjectListsThatScriptsIndexWalkAndCopy)
{
    Load("Levels/HoleInMiddle");
    ScriptReports reports;
    // Results go into globals because Eval reads them after the chunk has ended. The two calls
    // expected to fail run under pcall, so their messages are kept as text and the script reports
    // stay empty.
    RunObjectLua("local rows = test_board:GetCells()\n"
                 "sizes = #rows .. ' ' .. rows:size() .. ' ' .. rows:get(1):size()\n"
                 "hole = rows:get(1):get(1)\n"
                 "local names = {}\n"
                 "for row in rows:get_iterator() do\n"
                 "  for cell in row:get_iterator() do names[#names + 1] = cell and cell:GetName() or '.' end\n"
                 "end\n"
                 "grid = table.concat(names, ' ')\n"
                 "local cells = test_board:GetNonEmptyCellsVector()\n"
                 "local walked = 0\n"
                 "for _, cell in ipairs(cells) do walked = walked + (cell:IsBusy() and 0 or 1) end\n"
                 "listed = #cells .. ' ' .. walked .. ' ' .. cells:back():GetName()\n"
                 "rows:set(0, rows:get(2)) cells:set(0, cells:get(7))\n"
                 "kept = test_board:GetCells():get(0):get(0):GetName() .. ' ' ..\n"
                 "       test_board:GetNonEmptyCellsVector():get(0):GetName()\n"
                 "local ok, message = pcall(function() rows:push_back(cells:get(0)) end)\n"
                 "refusedRow = tostring(message)\n"
                 "ok, message = pcall(function() return rows:get(3) end)\n"
                 "outside = tostring(message)\n"
                 "removed = vector_BoardCell == nil and vector_BoardRow == nil and vector_PTextBox == nil");
    EXPECT_EQ("", reports.Take());
    EXPECT_EQ("3 3 3", Eval<std::string>("sizes"));
    EXPECT_FALSE(Eval<bool>("hole")) << "a hole reads as false";
    // Walked row by row with '.' for the hole, so the hole at (1, 1) keeps its place and does not
    // end the walk.
    EXPECT_EQ("(0, 0) (0, 1) (0, 2) (1, 0) . (1, 2) (2, 0) (2, 1) (2, 2)", Eval<std::string>("grid"));
    // Eight cells by length, eight walked by ipairs and found not busy, and (2, 2) last: 3 x 3
    // places less the hole.
    EXPECT_EQ("8 8 (2, 2)", Eval<std::string>("listed"));
    // The script put row 2 over row 0 and element 7, the cell (2, 2), over element 0 in its own
    // lists; freshly fetched lists still begin with (0, 0).
    EXPECT_EQ("(0, 0) (0, 0)", Eval<std::string>("kept")) << "the lists are copies";
    EXPECT_NE(std::string::npos, Eval<std::string>("refusedRow").find("a row is a list of objects"));
    // Indexes count from 0, so with three rows 3 is the first one outside.
    EXPECT_NE(std::string::npos, Eval<std::string>("outside").find("the vector has no element 3"));
    EXPECT_TRUE(Eval<bool>("removed")) << "no Lua vector class of owning pointers";
    RunObjectLua("sizes, hole, grid, listed, kept, refusedRow, outside, removed = nil");
}

// --- The cells locker started and stopped from its own hooks ---

struct LockerCase
{
    const char* name;
    // Lua run on the settled board ("locker" is its cells locker, "hostile" the level's hooks).
    const char* script;
    // What the locker's functions heard, in order.
    const char* heard;
};

class LockerHooks : public BoardScripts, public ::testing::WithParamInterface<LockerCase>
{
};

// The flag stopping makes a hook act for one cell only, though it is called for others too. A
// start interrupted after its locked function has run still hears its stopped function before the
// second start is heard. Interrupted during the locking pass, its locked function never runs: Stop
// then gives only "stopped|", and a new Start leaves nothing heard from the first.
const LockerCase lockerCases[] = {
    {"level hook starts the locker again while Stop removes the locks",
     "hostile = { OnCellJobsFinish = function(self, c)\n"
     "  if stopping then\n"
     "    stopping = false\n"
     "    locker:Start(false, true, false, function() __hear('second locked') end,\n"
     "                 function() __hear('second stopped') end)\n"
     "  end\n"
     "end }\n"
     "locker:Start(false, true, true, function() __hear('first locked') end, function() __hear('first stopped') end)\n"
     "stopping = true\n"
     "locker:Stop()",
     "first locked|first stopped|second locked|second stopped|"},
    {"locked work starts the locker again",
     "locker:Start(false, true, false, function()\n"
     "  __hear('first locked')\n"
     "  locker:Start(false, true, false, function() __hear('second locked') end,\n"
     "               function() __hear('second stopped') end)\n"
     "end, function() __hear('first stopped') end)",
     "first locked|first stopped|second locked|second stopped|"},
    {"stopped work starts the locker again",
     "locker:Start(false, true, false, function() __hear('first locked') end, function()\n"
     "  __hear('first stopped')\n"
     "  locker:Start(false, true, false, function() __hear('second locked') end,\n"
     "               function() __hear('second stopped') end)\n"
     "end)",
     "first locked|first stopped|second locked|second stopped|"},
    {"level hook stops the locker in the middle of its locking pass",
     "hostile = { OnCellJobsStart = function(self, c)\n"
     "  if not stopping then stopping = true locker:Stop() end\n"
     "end }\n"
     "locker:Start(false, true, true, function() __hear('locked') end, function() __hear('stopped') end)",
     "stopped|"},
    {"level hook starts the locker again in the middle of its locking pass",
     "hostile = { OnCellJobsStart = function(self, c)\n"
     "  if not stopping then\n"
     "    stopping = true\n"
     "    locker:Start(false, true, false, function() __hear('second locked') end,\n"
     "                 function() __hear('second stopped') end)\n"
     "  end\n"
     "end }\n"
     "locker:Start(false, true, true, function() __hear('first locked') end, function() __hear('first stopped') end)",
     "second locked|second stopped|"},
};

TEST_P(LockerHooks, HearEveryStartOnceAndLeaveTheCellsFree)
{
    Load("Levels/HostileBoard");
    ScriptReports reports;
    // The flag is cleared before the case's script runs, and locker becomes a global so that hooks
    // called later can still reach it.
    RunObjectLua(std::string("stopping = nil locker = test_board:GetCellsLocker()\n") + GetParam().script);
    EXPECT_EQ("", reports.Take());
    Settle();
    // Compared after settling, since functions of the second start may be heard only in later
    // steps.
    EXPECT_EQ(GetParam().heard, Eval<std::string>("heard"));
    EXPECT_FALSE(board->GetLocker()->IsActive());
    // A lock left behind by an interrupted pass would show here as a busy cell.
    EXPECT_FALSE(AnyBusy());
    // The locker works on.
    EXPECT_TRUE(board->ApplyReshuffleRequest());
    // A reshuffle keeps the locker active until OnReshuffleFinish, so this shows that it can still
    // be started and then stopped after the nested calls.
    EXPECT_TRUE(board->GetLocker()->IsActive());
    board->OnReshuffleFinish();
    Settle();
    EXPECT_FALSE(board->GetLocker()->IsActive());
    // TearDown does not clear these two names.
    RunObjectLua("locker, stopping = nil");
}

INSTANTIATE_TEST_SUITE_P(Levels, LockerHooks, ::testing::ValuesIn(lockerCases), CaseNameOf<LockerCase>);

// --- Board walks that run hooks ---

TEST_F(BoardScripts, ASwitchCallbackThatEnablesTheBoardAgainLeavesEveryCellEnabled)
{
    // SetEnabled(false) switches the cells' input off one after another, and the callback on cell
    // (0, 0) calls SetEnabled(true) in the middle of that. The later call must win: if the outer
    // walk went on, it would switch off cells that the inner call had just enabled.
    Load("Levels/HostileBoard");
    // Scripts cannot make engine callbacks: a key changer's finish callback carries the function.
    RunObjectLua("local cell = test_board:GetCell(0, 0)\n"
                 "local carrier = cell:AddComponent('Kavo::Components::KeyChanger', 'Carrier')\n"
                 "carrier.OnFinish:Set(function()\n"
                 "  if not again then again = true test_board:SetEnabled(true) end\n"
                 "end)\n"
                 "cell.pipes.input:SetOnChange(carrier.OnFinish)\n"
                 "test_board:SetEnabled(false)");
    // Shows that the callback really ran, so the enabled inputs below are the work of the nested
    // call.
    EXPECT_TRUE(Eval<bool>("again"));
    EXPECT_TRUE(board->pipes.input.Get());
    for (const CellPtr& cell : board->GetNonEmptyCells())
        EXPECT_TRUE(cell->pipes.input.Get()) << cell->GetName();
}

TEST_F(BoardScripts, ADeselectHookThatSelectsAgainKeepsThatSelectionAndItsMarker)
{
    Load("Levels/HostileChainBoard");
    // Two cells are picked, (0, 0) and (0, 1), and the hook picks (0, 1) again while DeselectCells
    // is still running. The again flag limits the new selection to one, but __hear stands before
    // it, so a second deselect call would be recorded.
    RunObjectLua("local C = Kavo.Match3.Board.CellCoord\n"
                 "test_board:SelectCell(C(0, 0), Vector(40, 40)) test_board:SelectCell(C(0, 1), Vector(120, 40))\n"
                 "hostile = { OnDeselectCell = function(self)\n"
                 "  __hear('deselect')\n"
                 "  if not again then again = true self.o:SelectCell(C(0, 1), Vector(120, 40)) end\n"
                 "end }\n"
                 "test_board:DeselectCells()");
    EXPECT_EQ("deselect|", Eval<std::string>("heard"));
    // Only the cell picked by the hook remains; the rest of the outer DeselectCells must not clear
    // it.
    ASSERT_EQ((std::vector<CellCoord>{CellCoord(0, 1)}), board->GetSelectedCellsCoords());
    EXPECT_TRUE(board->GetCellSafe(0, 1)->IsSelected());
    EXPECT_FALSE(board->GetCellSafe(0, 0)->IsSelected());
    // Counts only markers whose render switch is on, so a hidden one does not matter. None would
    // mean the outer deselect hid the new selection's marker, two that the old one stayed.
    int shownMarkers = 0;
    for (const Kavo::ObjectPtr& child : *board->GetChildren())
        if (child->GetModel().GetPath() == "States/Picked" && child->pipes.render.Get())
            ++shownMarkers;
    EXPECT_EQ(1, shownMarkers) << "the selection's marker stays shown";
}

// --- Items whose parts' hooks load them again ---

struct ItemReloadCase
{
    const char* name;
    // Lua giving an item of "cell", the cell (1, 1).
    const char* item;
};

class ItemReloads : public BoardScripts, public ::testing::WithParamInterface<ItemReloadCase>
{
};

// The second case must first give the cell a back, so it wraps both calls in a function called on
// the spot, which lets it stand as one expression after "local item =".
const ItemReloadCase itemReloadCases[] = {
    {"chip whose state reloads it as it leaves", "cell:GetChip()"},
    {"back whose layer reloads it as it leaves", "(function() cell:SetBack('Items/Back', -1) return cell:GetBack() end)()"},
};

TEST_P(ItemReloads, KeepTheLaterLoadsPartsOnce)
{
    Load("Levels/HostileBoard");
    ScriptReports reports;
    // The outer PullData(true) detaches the old parts; the first to leave calls PullData(true)
    // again from its detach callback, and the flag keeps the other parts from doing the same. The
    // inner load thus finishes while the outer one is still under way.
    RunObjectLua(std::string("again = nil local cell = test_board:GetCell(1, 1)\n"
                             "local item = ") +
                 GetParam().item +
                 "\n"
                 "before = item:GetChildren():size()\n"
                 "for part in item:GetChildren():get_iterator() do\n"
                 "  part:SetOnDetach(function() if not again then again = true item:PullData(true) end end)\n"
                 "end\n"
                 "item:PullData(true)\n"
                 "after = item:GetChildren():size()");
    EXPECT_EQ("", reports.Take());
    EXPECT_TRUE(Eval<bool>("again"));
    // If the outer load added its parts on top of the inner one's, the count would come out higher
    // than before.
    EXPECT_EQ(Eval<int>("before"), Eval<int>("after")) << "each part once, no part left over from the first load";
    RunObjectLua("before, after = nil");
}

INSTANTIATE_TEST_SUITE_P(Items, ItemReloads, ::testing::ValuesIn(itemReloadCases), CaseNameOf<ItemReloadCase>);

// GoogleTest finds PrintTo through the namespace of its argument, so these overloads must stay
// beside the case structs. They make a failing case print its name instead of the struct's raw
// bytes.
void PrintTo(const KeptListCase& c, std::ostream* out)
{
    *out << c.name;
}
void PrintTo(const LockerCase& c, std::ostream* out)
{
    *out << c.name;
}
void PrintTo(const ItemReloadCase& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace
} // namespace KavoTest
