/*
 * Tests a grid component that maps positions to cells, tracks which elements cover each cell and
 * searches paths between cells. The fixture builds a board object carrying the grid and attaches
 * piece objects carrying elements; an element registers with the grid of its parent and is moved
 * between cells as its object moves. An element may cover a block of cells and give each one a
 * state character, which path searches read as a wall or a cost. Pointers to grids and elements
 * are borrowed from their objects, so the tests also remove either side first and then keep moving
 * the other.
 */
#include "ObjectTestSupport.h"

#include "Kavo/object/Components/SpatialGrid.h"
#include "Kavo/object/Components/SpatialGridElement.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/resources/DataStorage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::Components::SpatialGrid;
using Kavo::Components::SpatialGridElement;
using Kavo::Components::Transform;
using CellIndex = SpatialGrid::CellIndex;
using Path = SpatialGrid::Path;

namespace Kavo
{
namespace Components
{
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace that
// holds SpatialGrid. Failed comparisons then show cells as (2, 3).
void PrintTo(const SpatialGrid::CellIndex& cell, std::ostream* out)
{
    *out << "(" << cell.i << ", " << cell.j << ")";
}
} // namespace Components
} // namespace Kavo

namespace
{

Kavo::DataStorage GridData(int sizeI, int sizeJ, Vector offsetI, Vector offsetJ)
{
    Kavo::DataStorage data;
    data.Set("SizeI", sizeI);
    data.Set("SizeJ", sizeJ);
    data.Set("CellOffsetI_X", offsetI.x);
    data.Set("CellOffsetI_Y", offsetI.y);
    data.Set("CellOffsetJ_X", offsetJ.x);
    data.Set("CellOffsetJ_Y", offsetJ.y);
    return data;
}

class SpatialGridTest : public ::testing::Test
{
protected:
    // A grid with I along +y and J along +x, cells 10 by 10.
    SpatialGrid* MakeGrid(int sizeI, int sizeJ, Vector offsetI = Vector(0, 10), Vector offsetJ = Vector(10, 0))
    {
        // Each call replaces the fixture's board, so a grid pointer from an earlier call must not
        // be used any more.
        board = MakeObject("board");
        board->AddComponent<Transform>("Transform");
        return static_cast<SpatialGrid*>(
            board->AddComponent(new SpatialGrid(*board, GridData(sizeI, sizeJ, offsetI, offsetJ)), "Grid"));
    }

    // An element object placed on the cell's centre below the board.
    SpatialGridElement* AddElement(SpatialGrid& grid, CellIndex cell, std::vector<std::string> states = {},
                                   int sizeI = 1, int sizeJ = 1)
    {
        ObjectPtr piece = MakeObject("piece" + std::to_string(pieces.size()));
        piece->AddComponent<Transform>("Transform")->SetPosition(grid.GetPositionByIndex(cell));
        Kavo::DataStorage data;
        data.Set("SizeI", sizeI);
        data.Set("SizeJ", sizeJ);
        // Without states the key is left out altogether, which gives an element that occupies its
        // cells but adds no state to them.
        if (!states.empty())
            data.SetArray("CellsStates", states);
        auto* element =
            static_cast<SpatialGridElement*>(piece->AddComponent(new SpatialGridElement(*piece, data), "Element"));
        // Attaching comes last, when position, size and states are in place, because this is the
        // moment the element registers with the board's grid.
        piece->AttachTo(board);
        pieces.push_back(piece);
        return element;
    }

    // Copies the cell's list with its order kept, so tests can compare it with a plain vector and
    // see who arrived first.
    static std::vector<const SpatialGridElement*> ElementsOf(const SpatialGrid& grid, CellIndex cell)
    {
        const auto& elements = grid.GetCell(cell).elements;
        return std::vector<const SpatialGridElement*>(elements.begin(), elements.end());
    }

    // Tests address pieces by index in the order AddElement made them; a piece's number in its
    // name is the size of this vector at that time.
    ObjectPtr board;
    std::vector<ObjectPtr> pieces;
};

TEST_F(SpatialGridTest, PositionsAndIndexesConvertBothWays)
{
    SpatialGrid* grid = MakeGrid(5, 5);
    // A cell's position is its centre: j = 3 gives x = 3.5 * 10 = 35 and i = 2 gives y = 2.5 * 10
    // = 25.
    EXPECT_EQ(Vector(35, 25), grid->GetPositionByIndex(CellIndex(2, 3)));
    EXPECT_EQ(CellIndex(2, 3), grid->GetIndexByPosition(Vector(35, 25)));
    EXPECT_EQ(CellIndex(0, 0), grid->GetIndexByPosition(Vector(-3, -3))); // truncated toward zero

    struct PointCase
    {
        Vector point;
        bool inside;
    };
    // The near edges belong to the grid and the far ones do not. (-1, 10) must be refused although
    // truncation would turn its -0.1 into index 0, so the point test cannot rest on the truncated
    // index.
    const PointCase cases[] = {
        {Vector(0, 0), true},   {Vector(25, 0), true},   {Vector(49, 49), true},
        {Vector(50, 10), false}, {Vector(10, 50), false}, {Vector(-1, 10), false},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(c.inside, grid->IsCellExists(c.point)) << c.point.x << ", " << c.point.y;
}

TEST_F(SpatialGridTest, PointTestHoldsForCellVectorsTurningEitherWay)
{
    // Isometric: the cell vectors turn the other way round than in the grid above.
    SpatialGrid* grid = MakeGrid(5, 5, Vector(10, 5), Vector(-10, 5));
    // The point solves to i = 2.5 and j = 1.5: 2.5 * (10, 5) + 1.5 * (-10, 5) = (10, 20). Cutting
    // the fractions gives cell (2, 1).
    EXPECT_EQ(CellIndex(2, 1), grid->GetIndexByPosition(Vector(10, 20)));
    EXPECT_TRUE(grid->IsCellExists(Vector(10, 20)));
    EXPECT_FALSE(grid->IsCellExists(Vector(10, -20)));
}

TEST_F(SpatialGridTest, ParallelCellVectorsGiveNoCell)
{
    // Both vectors lie on the x axis, so their determinant is 0 and a position has no unique pair
    // of indexes. The lookup must still return an index, one that the grid does not contain.
    SpatialGrid* grid = MakeGrid(3, 3, Vector(10, 0), Vector(20, 0));
    EXPECT_FALSE(grid->IsCellExists(grid->GetIndexByPosition(Vector(5, 0))));
    EXPECT_FALSE(grid->IsCellExists(Vector(5, 0)));
}

TEST_F(SpatialGridTest, ScaledGridPlacesElementsOnTheCellUnderThem)
{
    SpatialGrid* grid = MakeGrid(5, 5);
    board->GetTransform()->SetScale(Kavo::Scale(2));
    ObjectPtr piece = MakeObject("piece");
    // The cell's centre is (35, 25) in the board's space and (70, 50) globally. Dividing the
    // global point by the cell size would give (5, 7), off the grid, so the lookup has to take the
    // board's scale into account.
    piece->AddComponent<Transform>("Transform")->SetPosition(grid->GetPositionByIndex(CellIndex(2, 3)));
    auto* element = piece->AddComponent<SpatialGridElement>("Element");
    piece->AttachTo(board);
    EXPECT_EQ(CellIndex(2, 3), grid->GetElementsCellIndex(element));
}

TEST_F(SpatialGridTest, ElementBlocksCoverOddAndEvenExtents)
{
    SpatialGrid* grid = MakeGrid(7, 7);
    SpatialGridElement* element = AddElement(*grid, CellIndex(4, 4), {"abc", "def"}, 2, 3);
    const SpatialGrid::CellsRange range = grid->GetElementsRange(element);
    EXPECT_EQ(CellIndex(4, 3), range.start);
    EXPECT_EQ(CellIndex(5, 5), range.finish);
    EXPECT_EQ(1u, grid->GetCell(CellIndex(5, 5)).elements.size());
    EXPECT_TRUE(grid->GetCell(CellIndex(3, 4)).elements.empty());
    EXPECT_EQ(std::vector<char>{'f'}, grid->GetCellStates(CellIndex(5, 5)));
    EXPECT_EQ((std::vector<char>{'a', 'b', 'c', 'd', 'e', 'f'}),
              grid->GetRangeStates(SpatialGrid::CellsRange(CellIndex(4, 3), CellIndex(5, 5))));
}

TEST_F(SpatialGridTest, ElementsAtTheEdgeAndShortStatesStayInsideTheGrid)
{
    SpatialGrid* grid = MakeGrid(3, 3);
    SpatialGridElement* element = AddElement(*grid, CellIndex(0, 0), {"x"}, 3, 3);
    // The range is reported unclipped, from (-1, -1) to (1, 1); only the part that lies on the
    // grid is entered into cells.
    EXPECT_EQ(CellIndex(-1, -1), grid->GetElementsRange(element).start);
    EXPECT_EQ(1u, grid->GetCell(CellIndex(1, 1)).elements.size());
    EXPECT_TRUE(grid->GetCell(CellIndex(2, 2)).elements.empty());
    // The single "x" belongs to the block's first cell, (-1, -1), which is off the grid.
    EXPECT_TRUE(grid->GetCellStates(CellIndex(1, 1)).empty()); // beyond the one state given
    // A missing state reads as 0 from the element, while the grid's list for a covered cell leaves
    // it out.
    EXPECT_EQ(0, element->GetCellState(CellIndex(2, 2)));
}

TEST_F(SpatialGridTest, NeighboursComeInTheFixedOrder)
{
    SpatialGrid* grid = MakeGrid(5, 5);
    // The corner cell keeps the order of the full list below and just drops the neighbours that
    // are off the grid.
    EXPECT_EQ((std::vector<CellIndex>{{1, 1}, {1, 0}, {0, 1}}), grid->GetNeighboursCellIndexes(CellIndex(0, 0)));
    EXPECT_EQ((std::vector<CellIndex>{{1, 1}, {1, 2}, {2, 1}, {3, 3}, {3, 2}, {2, 3}, {1, 3}, {3, 1}}),
              grid->GetNeighboursCellIndexes(CellIndex(2, 2)));
}

// One search on a fresh grid: each entry in states places a single-cell element with that
// character. An empty expected path means that there is no way.
struct PathCase
{
    const char* name;
    int sizeI, sizeJ;
    std::vector<std::pair<CellIndex, char>> states;
    CellIndex from, to;
    Path expected;
};

TEST_F(SpatialGridTest, PathSearch)
{
    // Diagonal steps are allowed and may pass the corner of a wall, as from (1, 0) to (2, 1)
    // beside the wall at (1, 1). The start cell may be blocked unless it is also the goal. In the
    // costly-cell case the mirrored way over (0, 1) and (1, 2) is just as long, so the expected
    // path also fixes how that tie is broken.
    const PathCase cases[] = {
        {"along a single row", 1, 5, {}, {0, 0}, {0, 4}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {"diagonal on an open grid", 3, 3, {}, {0, 0}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}},
        {"detour around a costly cell", 3, 3, {{{1, 1}, 'c'}}, {0, 0}, {2, 2}, {{0, 0}, {1, 0}, {2, 1}, {2, 2}}},
        {"around walls", 3, 3, {{{0, 1}, 'x'}, {{1, 1}, 'x'}}, {0, 0}, {0, 2},
         {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 2}}},
        {"start equals goal", 3, 3, {}, {1, 1}, {1, 1}, {{1, 1}}},
        {"blocked goal", 3, 3, {{{0, 2}, 'x'}}, {0, 0}, {0, 2}, {}},
        {"blocked goal that is the start", 3, 3, {{{1, 1}, 'x'}}, {1, 1}, {1, 1}, {}},
        {"blocked start", 3, 3, {{{0, 0}, 'x'}}, {0, 0}, {0, 2}, {{0, 0}, {0, 1}, {0, 2}}},
        {"wall across the grid", 3, 3, {{{0, 1}, 'x'}, {{1, 1}, 'x'}, {{2, 1}, 'x'}}, {0, 0}, {0, 2}, {}},
        {"walled in start", 3, 3, {{{0, 1}, 'x'}, {{1, 1}, 'x'}, {{1, 0}, 'x'}}, {0, 0}, {2, 2}, {}},
        {"goal outside the grid", 3, 3, {}, {0, 0}, {3, 0}, {}},
        {"start outside the grid", 3, 3, {}, {-1, 0}, {2, 2}, {}},
    };
    // The function prices 'x' at 0, so walls are the grid's own rule and not a matter of cost.
    // With 5 extra for 'c', three steps around the centre beat two steps through it.
    const SpatialGrid::CostFunction cost = [](char state) { return state == 'c' ? 5 : 0; };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the pieces of the previous case, so that numbering starts again at piece0.
        pieces.clear();
        SpatialGrid* grid = MakeGrid(c.sizeI, c.sizeJ);
        for (const auto& state : c.states)
            AddElement(*grid, state.first, {std::string(1, state.second)});
        EXPECT_EQ(c.expected, grid->FindPath(c.from, c.to, cost));
    }
}

TEST_F(SpatialGridTest, PathSearchPassesTheCostFunctionsErrorOn)
{
    SpatialGrid* grid = MakeGrid(3, 3);
    // The costly cell lies next to the start and on the direct way, so the search has a state to
    // pass to the function.
    AddElement(*grid, CellIndex(1, 1), {"c"});
    const auto failing = [](char) -> int { throw std::runtime_error("cost failed"); };
    EXPECT_THROW(grid->FindPath(CellIndex(0, 0), CellIndex(2, 2), failing), std::runtime_error);
}

TEST_F(SpatialGridTest, ElementFollowsItsObjectsPosition)
{
    SpatialGrid* grid = MakeGrid(5, 5);
    SpatialGridElement* first = AddElement(*grid, CellIndex(1, 1));
    SpatialGridElement* second = AddElement(*grid, CellIndex(2, 2));
    const CellIndex target(2, 2);

    // From the centre (15, 15) to (17, 17), which is still within the 10 x 10 cell.
    pieces[0]->GetTransform()->SetPositionBy(Vector(2, 2)); // within its cell
    EXPECT_EQ(CellIndex(1, 1), grid->GetElementsCellIndex(first));
    EXPECT_EQ(std::vector<const SpatialGridElement*>{first}, ElementsOf(*grid, CellIndex(1, 1)));

    pieces[0]->GetTransform()->SetPosition(grid->GetPositionByIndex(target));
    EXPECT_TRUE(ElementsOf(*grid, CellIndex(1, 1)).empty());
    // A cell lists its elements in order of arrival, so the one that moved in comes after the one
    // already there, although it was created first.
    EXPECT_EQ((std::vector<const SpatialGridElement*>{second, first}), ElementsOf(*grid, target));

    pieces[0]->Detach();
    EXPECT_EQ(std::vector<const SpatialGridElement*>{second}, ElementsOf(*grid, target));
    EXPECT_FALSE(grid->IsRegistered(first));
    // Attaching again registers the element anew, at the end of the cell's list.
    pieces[0]->AttachTo(board);
    EXPECT_EQ((std::vector<const SpatialGridElement*>{second, first}), ElementsOf(*grid, target));
}

TEST_F(SpatialGridTest, ElementsAttachedBeforeTheGridRegisterWhenItArrives)
{
    // The board is built by hand because MakeGrid would add the grid before there is a piece to
    // find.
    board = MakeObject("board");
    ObjectPtr piece = MakeObject("piece", board);
    piece->AddComponent<Transform>("Transform")->SetPosition(Vector(15, 25));
    auto* element = piece->AddComponent<SpatialGridElement>("Element");
    EXPECT_EQ(nullptr, element->GetGrid());
    auto* grid = static_cast<SpatialGrid*>(
        board->AddComponent(new SpatialGrid(*board, GridData(5, 5, Vector(0, 10), Vector(10, 0))), "Grid"));
    EXPECT_EQ(grid, element->GetGrid());
    // Position (15, 25) gives i = 25 / 10 = 2 and j = 15 / 10 = 1. The grid takes this from a
    // child that was already in place.
    EXPECT_EQ(CellIndex(2, 1), grid->GetElementsCellIndex(element));
}

// Whatever goes first, nothing keeps a pointer to it (the sanitizers check the moves after).
TEST_F(SpatialGridTest, GridAndElementsOutliveEachOtherSafely)
{
    SpatialGrid* grid = MakeGrid(5, 5);
    AddElement(*grid, CellIndex(1, 1));
    SpatialGridElement* kept = AddElement(*grid, CellIndex(1, 1));

    pieces[0]->RemoveComponent("Element");
    EXPECT_EQ(std::vector<const SpatialGridElement*>{kept}, ElementsOf(*grid, CellIndex(1, 1)));
    // The object is still on the board but no longer has an element, so this move must not bring
    // the removed one back into a cell.
    pieces[0]->GetTransform()->SetPosition(Vector(5, 35));
    pieces[0].reset();

    // With pieces emptied, this is the one pointer the test still holds, so the reset after Detach
    // can let the object go. The pointer kept must not be followed from then on.
    ObjectPtr destroyed = pieces[1];
    pieces.clear();
    destroyed->Detach();
    destroyed.reset();
    EXPECT_TRUE(ElementsOf(*grid, CellIndex(1, 1)).empty());

    SpatialGridElement* orphan = AddElement(*grid, CellIndex(3, 3));
    // From here grid is dangling. The element must have been told, since moving, detaching and
    // attaching its object below would otherwise reach for the removed grid.
    board->RemoveComponent("Grid");
    EXPECT_EQ(nullptr, orphan->GetGrid());
    pieces[0]->GetTransform()->SetPosition(Vector(5, 5));
    pieces[0]->Detach();
    pieces[0]->AttachTo(board);
}

TEST_F(SpatialGridTest, ElementSavesItsSizeAndStates)
{
    ObjectPtr piece = MakeObject("piece");
    Kavo::DataStorage data;
    data.Set("SizeI", 2);
    // SizeJ is not given and stays 1, so each string is cut to one character: "ab" is saved as
    // "a". Sizes of 1 write no key.
    data.SetArray("CellsStates", {"x", "ab"});
    SpatialGridElement element(*piece, data);
    Kavo::DataStorage saved;
    element.Save(saved);
    EXPECT_EQ(2, saved.GetInt("SizeI"));
    EXPECT_FALSE(saved.Has("SizeJ"));
    EXPECT_EQ((Kavo::DataStorage::StringList{"x", "a"}), saved.GetArray("CellsStates"));

    SpatialGridElement plain(*piece);
    Kavo::DataStorage plainSaved;
    // Saving into storage that already has the key must remove it, or an element without states
    // would load old ones.
    plainSaved.Set("CellsStates", "stale");
    plain.Save(plainSaved);
    EXPECT_FALSE(plainSaved.Has("CellsStates"));
    EXPECT_FALSE(plainSaved.Has("SizeI"));
}

TEST_F(SpatialGridTest, ScriptsSearchPathsWithACostFunction)
{
    SpatialGrid* grid = MakeGrid(3, 3);
    AddElement(*grid, CellIndex(1, 1), {"c"});
    ScopedLuaGlobals globals;
    globals.Set("grid", grid);
    // Same grid and costs as the detour case of PathSearch, here with a Lua function as the cost.
    // The path is a bound vector, read from 0 with size and get, while elements arrives as
    // something the length operator accepts. The names listed after the script are the globals it
    // sets, read back below.
    globals.Run(R"(
        local C = Kavo.Components.SpatialGrid.CellIndex
        local path = grid:GetPath(C(0, 0), C(2, 2), function(code)
            if code == string.byte("c") then return 5 end
            return 0
        end)
        cells = {}
        for k = 0, path:size() - 1 do
            local c = path:get(k)
            cells[#cells + 1] = c.i .. "," .. c.j
        end
        elementsHere = #grid:GetCell(C(1, 1)).elements
        sum = C(1, 2) + C(1, 1) == C(2, 3)
    )", {"cells", "elementsHere", "sum"});
    EXPECT_EQ((std::vector<std::string>{"0,0", "1,0", "2,1", "2,2"}), LuaStrings("cells"));
    EXPECT_EQ(1, luabind::object_cast<int>(LuaGlobal("elementsHere")));
    EXPECT_TRUE(luabind::object_cast<bool>(LuaGlobal("sum")));

    ScriptReports reports;
    // An error raised inside the cost function has to come back out of GetPath as a Lua error, so
    // that pcall returns false and failed becomes true.
    globals.Run(R"(
        local C = Kavo.Components.SpatialGrid.CellIndex
        failed = not pcall(function() grid:GetPath(C(0, 0), C(2, 2), function() error("no cost") end) end)
    )", {"failed"});
    EXPECT_TRUE(luabind::object_cast<bool>(LuaGlobal("failed"))) << reports.Take();
}

} // namespace
