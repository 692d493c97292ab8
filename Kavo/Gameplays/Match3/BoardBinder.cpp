// The Lua class Kavo.Match3.Board. Calls with a coordinate outside the grid or on a hole, where
// the board needs a cell, raise a Lua error; lists are handed out as copies (cells as object lists,
// Kavo/object/ObjectList.h).

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/CellCoordBinding.h"
#include "Kavo/Gameplays/Match3/CellsLocker.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectList.h"

#include <stdexcept>

namespace Kavo
{

namespace
{

using namespace Match3;

// luabind turns an exception thrown from a bound function into a Lua error carrying this text, so
// the script call stops here.
[[noreturn]] void Refuse(const Board& board, const std::string& what)
{
    throw std::runtime_error("Board \"" + board.GetName() + "\": " + what);
}

// Row first, then column: row 2 and column 3 read as "(2, 3)".
std::string Place(int i, int j)
{
    return "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

// Only a place outside the grid is an error here; a hole comes back as null. NeedCell is the
// stricter check and GetCellSafe the one that raises nothing.
CellPtr GetCell(const Board& board, int i, int j)
{
    if (!board.IsCellInBoardEdges(i, j))
        Refuse(board, "no grid place " + Place(i, j));
    return board.GetCellSafe(i, j);
}

// Separate names for the coordinate and row-column forms let each address be bound without a cast
// to pick an overload.
CellPtr GetCellAt(const Board& board, const CellCoord& c) { return GetCell(board, c.i, c.j); }
CellPtr GetCellSafe(const Board& board, int i, int j) { return board.GetCellSafe(i, j); }
CellPtr GetCellSafeAt(const Board& board, const CellCoord& c) { return board.GetCellSafe(c); }
CellPtr GetCellUnderMouse(const Board& board) { return board.GetCellUnderMouse(); }

// Callers use it mostly for the check: it raises the error before the board is asked to do
// anything.
CellPtr NeedCell(const Board& board, const CellCoord& c)
{
    CellPtr cell = board.GetCellSafe(c);
    if (!cell)
        Refuse(board, "no cell at " + Place(c.i, c.j));
    return cell;
}

// A copy: a script changing it changes nothing of the board. The grid is a list of rows of cells,
// a hole reading as false.
luabind::object GetCells(const Board& board, lua_State* L) { return MakeObjectRows(L, board.GetCells()); }
luabind::object GetNonEmptyCells(const Board& board, lua_State* L) { return MakeObjectList(L, board.GetNonEmptyCells()); }
// Returning by value matters in these getters: the board hands out references to its own lists,
// and the script must not hold on to those.
std::vector<CellCoord> GetNonEmptyCoords(const Board& board) { return board.GetNonEmptyCellCoords(); }
std::vector<CellCoord> GetSelected(const Board& board) { return board.GetSelectedCellsCoords(); }
std::vector<std::string> GetChipTypes(const Board& board) { return board.GetAvailableChipTypes(); }

bool InEdges(const Board& board, int i, int j) { return board.IsCellInBoardEdges(i, j); }
bool InEdgesAt(const Board& board, const CellCoord& c) { return board.IsCellInBoardEdges(c); }
bool Exists(const Board& board, int i, int j) { return board.IsCellExists(i, j); }
bool ExistsAt(const Board& board, const CellCoord& c) { return board.IsCellExists(c); }

// The board's true or false answer is dropped, so a script is not told when the selection did not
// take place.
void SelectCell(Board& board, const CellCoord& c, const Vector& position)
{
    NeedCell(board, c);
    board.SelectCell(c, position);
}

// Here a refusal does become an error, for instance for type 5 or 6 when the model has no row or
// column highlight.
void SetCellHighlightType(Board& board, int type)
{
    if (!board.SetCellHighlightType(type))
        Refuse(board, "highlight type " + std::to_string(type) + " cannot be shown");
}

void ApplyMatch(Board& board, int i, int j)
{
    NeedCell(board, CellCoord(i, j));
    board.ApplyMatch(i, j);
}

void BlowCell(Board& board, const CellCoord& c, float delay)
{
    NeedCell(board, c);
    board.BlowCell(c, delay);
}

// Passes the coordinate on unchecked, unlike the calls around it, and drops the result.
void TestFall(Board& board, const CellCoord& c, bool userMove) { board.TestChipFallDownPossibility(c, userMove); }

void SetRandomChip(Board& board, const CellCoord& c)
{
    NeedCell(board, c);
    board.SetRandomChip(c);
}

// Both places are checked before the swap, so a bad second coordinate leaves the first cell
// untouched.
void ApplySwapChips(Board& board, int i1, int j1, int i2, int j2)
{
    NeedCell(board, CellCoord(i1, j1));
    NeedCell(board, CellCoord(i2, j2));
    board.ApplySwapChips(i1, j1, i2, j2);
}

// Stands behind several bound names, such as Reshuffle and Hint: scripts may call them without an
// error, and nothing happens.
void DoNothing(Board&) {}

// Runs the board's BombBonusHandlers, which get no arguments and must find the cell themselves. A
// disabled or unshown board, no cell under the mouse or a busy cell ends the call quietly, with no
// Lua error.
void ApplyBombBonusUnderMouse(Board& board)
{
    const CellPtr cell = board.GetCellUnderMouse();
    if (!board.IsEnabled() || !board.IsShown() || !cell || cell->IsBusy())
        return;
    // A copy, so a handler may change the board's list while it is being walked.
    const auto handlers = board.BombBonusHandlers;
    for (const Board::Function& handler : handlers)
        if (handler)
            handler();
}

// Board::Save has an empty body, so a script's call leaves nothing behind.
void Save(Board& board) { board.Save(true); }

// Null once the locker has been removed; the pointer does not keep the locker alive.
CellsLocker* GetCellsLocker(const Board& board) { return board.GetLocker(); }

struct BoardConstants
{
};

} // namespace

// Registers the class with luabind. The static flag lasts between calls and goes to BeginBinder,
// whose null result means there is nothing to do. luabind needs a base class registered before a
// class derived from it, and Board names Object as its base.
void BindBoard()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Object", "Update", "CellCoord", "Cell"});
    if (!L)
        return;
    using namespace luabind;
    // Two definitions under one name are overloads, which luabind tells apart by the arguments.
    // Four highlight types get names here; SetCellHighlightType takes a plain number, so scripts
    // pass 2, 5 or 6 for the 3 x 3, row and column types.
    module(L)[namespace_("Kavo")[namespace_("Match3")[
        class_<Board, Object, boost::shared_ptr<Board>>("Board")
            .enum_("constants")[value("CH_NONE", CH_NONE), value("CH_REALCELL", CH_REALCELL),
                                value("CH_POSSIBLECELL", CH_POSSIBLECELL),
                                value("CH_POSSIBLECELLNOTEXISTS", CH_POSSIBLECELLNOTEXISTS)]
            .scope[CellCoordClasses()]
            .def("Save", &Save)
            .def("MoveToScreenCenter", &Board::MoveToScreenCenter)
            .def("GetCells", &GetCells)
            .def("GetNonEmptyCellsVector", &GetNonEmptyCells)
            .def("GetNonEmptyCellCoordsVector", &GetNonEmptyCoords)
            .def("IsCellInBoardEdges", &InEdgesAt)
            .def("IsCellInBoardEdges", &InEdges)
            .def("IsCellExists", &ExistsAt)
            .def("IsCellExists", &Exists)
            .def("GetCell", &GetCellAt)
            .def("GetCell", &GetCell)
            .def("GetCellSafe", &GetCellSafeAt)
            .def("GetCellSafe", &GetCellSafe)
            .def("GetCellUnderMouse", &GetCellUnderMouse)
            .def("GetNBacks", &Board::GetNBacks)
            .def("GetNStones", &Board::GetNStones)
            .def("SetEnabled", &Board::SetEnabled)
            .def("GetCoordByPos", &Board::GetCoordByPos)
            .def("GetPosByCoord", &Board::GetPosByCoord)
            .def("SelectCell", &SelectCell)
            .def("DeselectCells", &Board::DeselectCells)
            .def("GetSelectedCellsCoords", &GetSelected)
            .def("SetCellHighlightType", &SetCellHighlightType)
            .def("TestPossibleInterchange", &Board::TestPossibleInterchange)
            .def("ApplyMatch", &ApplyMatch)
            .def("BlowCell", &BlowCell)
            .def("GetCellsLocker", &GetCellsLocker)
            .def("TestChipFallDownPossibility", &TestFall)
            .def("TestChipsFallDownPossibility", &Board::TestChipsFallDownPossibility)
            .def("SetRandomChip", &SetRandomChip)
            .def("IsChipAvailable", &Board::IsChipAvailable)
            .def("GetAvailableChipTypes", &GetChipTypes)
            .def("ApplySwapChips", &ApplySwapChips)
            .def("ApplyReshuffleRequest", &Board::ApplyReshuffleRequest)
            .def("Reshuffle", &DoNothing)
            .def("OnReshuffleFinish", &Board::OnReshuffleFinish)
            .def("ApplyBombBonus", &DoNothing)
            .def("ApplyClearOneTypeChipsUnderMouse", &DoNothing)
            .def("Hint", &DoNothing)
            .def("ApplyBombBonusUnderMouse", &ApplyBombBonusUnderMouse)
    ]]];
    SetWrongCellCoordGlobal(L);
}

} // namespace Kavo
