#include "Match3TestSupport.h"

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/Update/Audio.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureLoader.h"
#include "tests/object/ObjectTestSupport.h"
#include "tests/render/FakeRenderDevice.h"

using namespace Kavo::Match3;

namespace KavoTest
{

// A display whose one mode is the design size.
class DesignSizeDisplay : public FakeRenderDevice
{
public:
    void GetDisplayModes(std::vector<Kavo::IntegerVector>& modes) override { modes = {{1024, 768}}; }
    Kavo::IntegerVector GetDesktopResolution() override { return {1024, 768}; }
};

class BoardTest : public Match3Fixture
{
protected:
    // The screen is 1024 x 768 render units: 2048 x 1536 scene units.
    BoardTest() : screen(Kavo::IntegerVector(1024, 768), std::make_unique<DesignSizeDisplay>())
    {
        Board::SetMousePositionSource([this] { return mouse; });
        Kavo::SetRandomState(12345);
        Kavo::GetTextureServices().renderSystem = &screen;
    }
    ~BoardTest() override
    {
        if (board)
            board->Detach();
        board.reset();
        RunObjectLua("hook_log = nil allow_swaps = nil allow_matches = nil fail_matches = nil test_board = nil "
                     "orb_probability = nil BonusFired = nil silent_level = nil collectgarbage()");
        Board::SetMousePositionSource(Board::MousePositionSource());
        Kavo::GetTextureServices().renderSystem = nullptr;
    }

    BoardPtr Load(const std::string& path)
    {
        Kavo::ObjectPtr made = Kavo::CreateObject(path);
        board = boost::dynamic_pointer_cast<Board>(made);
        if (board)
            board->AttachTo(game.GetRootObject());
        return board;
    }

    // Chip names row by row, "." for a hole or an empty cell.
    std::vector<std::string> Grid() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < board->GetRowCount(); ++i)
        {
            std::string row;
            for (int j = 0; j < board->GetColumnCount(); ++j)
            {
                CellPtr cell = board->GetCellSafe(i, j);
                row += cell && cell->HasChip() ? cell->GetChip()->GetName().substr(0, 1) : ".";
            }
            rows.push_back(row);
        }
        return rows;
    }

    int CountFalling() const
    {
        int count = 0;
        if (const auto* children = board->GetChildren())
            for (const Kavo::ObjectPtr& child : *children)
                count += child->GetName().compare(0, 7, "Falling") == 0 ? 1 : 0;
        return count;
    }

    // Steps until the show sequence has run.
    void ShowBoard()
    {
        for (int n = 0; n < 16 && !board->IsShown(); ++n)
            Step(0.0625f);
    }

    bool AnyBusy() const
    {
        for (const CellPtr& cell : board->GetNonEmptyCells())
            if (cell->IsBusy())
                return true;
        return false;
    }

    void Settle(int maxSteps = 200)
    {
        for (int n = 0; n < maxSteps; ++n)
        {
            Step(0.0625f);
            if (n > 4 && !AnyBusy())
            {
                Step(0.0625f);
                if (!AnyBusy())
                    return;
            }
        }
        ADD_FAILURE() << "the board did not settle";
    }

    void Press(const Kavo::Vector& at, Kavo::MouseButton::Type button = Kavo::MouseButton::Left)
    {
        mouse = at;
        board->OnInputEvent(Kavo::InputEvent(Kavo::InputEventType::MouseDown, 0, button, at, 0));
    }
    void Release(Kavo::MouseButton::Type button = Kavo::MouseButton::Left)
    {
        board->OnInputEvent(Kavo::InputEvent(Kavo::InputEventType::MouseUp, 0, button, mouse, 0));
    }
    // The centre of cell (i, j) on the board at the origin.
    static Kavo::Vector At(int i, int j) { return Kavo::Vector(j * 80 + 40, i * 80 + 40); }
    void MoveTo(const Kavo::Vector& at)
    {
        mouse = at;
        board->OnInputEvent(Kavo::InputEvent(Kavo::InputEventType::MouseMove, 0, Kavo::MouseButton::None, at, 0));
    }

    // The hook log from its first line that starts with the prefix on.
    std::vector<std::string> HookLogFrom(const std::string& prefix) const
    {
        const auto lines = HookLog();
        auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.compare(0, prefix.size(), prefix) == 0;
        });
        return std::vector<std::string>(first, lines.end());
    }
    int CountChildren(const std::string& name) const
    {
        int count = 0;
        if (const auto* children = board->GetChildren())
            for (const Kavo::ObjectPtr& child : *children)
                count += child->GetName() == name ? 1 : 0;
        return count;
    }

    std::vector<std::string> HookLog() const
    {
        std::vector<std::string> lines;
        luabind::object log = luabind::globals(ObjectLua())["hook_log"];
        if (luabind::type(log) != LUA_TTABLE)
            return lines;
        for (luabind::iterator it(log), end; it != end; ++it)
            lines.push_back(luabind::object_cast<std::string>(*it));
        return lines;
    }
    bool Heard(const std::string& line) const
    {
        const auto lines = HookLog();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static bool HasRun(const std::vector<std::string>& grid)
    {
        for (std::size_t i = 0; i < grid.size(); ++i)
            for (std::size_t j = 0; j < grid[i].size(); ++j)
            {
                const char c = grid[i][j];
                if (c == '.')
                    continue;
                if (j + 2 < grid[i].size() && grid[i][j + 1] == c && grid[i][j + 2] == c)
                    return true;
                if (i + 2 < grid.size() && grid[i + 1][j] == c && grid[i + 2][j] == c)
                    return true;
            }
        return false;
    }

    Kavo::RenderSystem screen;
    BoardPtr board;
    Kavo::Vector mouse;
};

TEST_F(BoardTest, DemoLevelLoadsItsGridAndShowsOnce)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    EXPECT_EQ((std::vector<std::string>{"RGB", "GRG", "RBR"}), Grid());
    EXPECT_EQ(Kavo::Vector(240, 240), board->GetBoardSize());
    EXPECT_TRUE(Heard("OnResize 3x3"));
    EXPECT_TRUE(Heard("OnAddCell (2,2)"));
    EXPECT_FALSE(board->IsShown());
    Step(0.0625f);
    EXPECT_FALSE(board->IsShown());
    Step(0.0625f);
    Step(0.0625f);
    EXPECT_TRUE(board->IsShown());
    // A full 3x3 board: four corners and three sides along each edge.
    int pieces = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            pieces += int(board->GetBorderPieces(CellCoord(i, j)).size());
    EXPECT_EQ(4 + 12, pieces);
    board->RebuildBorder();
    int again = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            again += int(board->GetBorderPieces(CellCoord(i, j)).size());
    EXPECT_EQ(pieces, again);
    const auto* children = board->GetChildren();
    ASSERT_TRUE(children);
    // 9 cells, the selection marker, 16 border pieces: a rebuild leaves no stale pieces.
    EXPECT_EQ(9u + 1u + 16u, children->size());
}

// Like every delayed call, the show runs on the first update after its delay has counted down,
// also when that update's step is zero, and only once.
TEST_F(BoardTest, TheShowRunsOnTheUpdateAfterItsDelayOnce)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    Step(0.25f);
    EXPECT_FALSE(board->IsShown());
    Step(0);
    EXPECT_TRUE(board->IsShown());
    const std::size_t shown = board->GetChildren()->size();
    Step(0.0625f);
    Step(0.0625f);
    EXPECT_EQ(shown, board->GetChildren()->size());
    const auto log = HookLog();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "OnRebuildBorder"));
}

TEST_F(BoardTest, CoordinatesFollowTheBoardTransform)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    board->GetTransform()->SetPosition(Kavo::Vector(100, 50));
    EXPECT_EQ(Kavo::Vector(140, 90), board->GetPosByCoord(CellCoord(0, 0)));
    EXPECT_EQ(CellCoord(0, 0), board->GetCoordByPos(Kavo::Vector(179, 129)));
    EXPECT_EQ(CellCoord(0, 1), board->GetCoordByPos(Kavo::Vector(181, 129)));
    EXPECT_EQ(CellCoord::Invalid, board->GetCoordByPos(Kavo::Vector(99, 60)));
    EXPECT_EQ(CellCoord::Invalid, board->GetCoordByPos(Kavo::Vector(100 + 3 * 80 + 1, 60)));
    board->GetTransform()->SetScale(Kavo::Scale(0, 1));
    EXPECT_EQ(CellCoord::Invalid, board->ScreenToBoard(Kavo::Vector(120, 60)));
    EXPECT_NEAR(905.097f, board->GetDiagonalVelocity(), 0.001f);
}

TEST_F(BoardTest, SwapByMouseClearsTheRunAndRefillsWithoutRuns)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    ASSERT_TRUE(board->IsShown());
    Press(Kavo::Vector(120, 120)); // (1,1)
    Release();
    EXPECT_EQ(std::vector<CellCoord>{CellCoord(1, 1)}, board->GetSelectedCellsCoords());
    Press(Kavo::Vector(120, 200)); // (2,1)
    Release();
    EXPECT_TRUE(board->GetSelectedCellsCoords().empty());
    Settle();
    const auto grid = Grid();
    EXPECT_FALSE(HasRun(grid)) << grid[0] << "/" << grid[1] << "/" << grid[2];
    for (const std::string& row : grid)
        EXPECT_EQ(std::string::npos, row.find('.'));
    // The old row 1 fell into row 2, the spawners' chips into row 1, and the seeded spawns refilled.
    EXPECT_EQ((std::vector<std::string>{"GBB", "RGB", "GBG"}), grid);
    const auto log = HookLog();
    const std::vector<std::string> expected = {
        "OnSelectCell (1,1)",        "InterchangeCellsRequest (2,1)(1,1)", "OnDeselectCell",
        "ProceedMatchRequest",       "OnProceedMatch",           "OnCellMatchBefore (2,0)",
        "OnCellMatch (2,0)",         "OnCellFree (2,0)",
    };
    std::size_t at = 0;
    for (const std::string& line : log)
        if (at < expected.size() && line == expected[at])
            ++at;
    EXPECT_EQ(expected.size(), at) << "missing from the hook log: " << (at < expected.size() ? expected[at] : "");
}

TEST_F(BoardTest, RefusedSwapsShakeBackAndReportFailure)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    // No run results: the selected chip shakes and returns.
    EXPECT_FALSE(board->InterchangeCells(0, 0, 0, 1));
    EXPECT_TRUE(board->GetCellSafe(0, 1)->IsBusy());
    Settle();
    EXPECT_EQ((std::vector<std::string>{"RGB", "GRG", "RBR"}), Grid());
    // The script refuses.
    RunObjectLua("allow_swaps = false");
    EXPECT_FALSE(board->InterchangeCells(2, 1, 1, 1));
    Settle();
    EXPECT_EQ((std::vector<std::string>{"RGB", "GRG", "RBR"}), Grid());
    // A static chip is never swapped, even when a run would result.
    RunObjectLua("allow_swaps = true");
    board->GetCellSafe(2, 1)->GetChip()->SetMovementCondition(MC_STATIC);
    EXPECT_FALSE(board->InterchangeCells(2, 1, 1, 1));
    board->GetCellSafe(2, 1)->GetChip()->SetMovementCondition(MC_FALLDOWNONLY);
    EXPECT_FALSE(board->InterchangeCells(2, 1, 1, 1));
    Settle();
    EXPECT_EQ((std::vector<std::string>{"RGB", "GRG", "RBR"}), Grid());
}

TEST_F(BoardTest, DragBeyondTwelveUnitsSwapsWithTheNeighbour)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    Press(Kavo::Vector(120, 120));
    MoveTo(Kavo::Vector(120, 132)); // exactly 12: still a press
    EXPECT_FALSE(board->GetSelectedCellsCoords().empty());
    MoveTo(Kavo::Vector(120, 132.01f));
    EXPECT_TRUE(board->GetSelectedCellsCoords().empty());
    EXPECT_TRUE(Heard("InterchangeCellsRequest (2,1)(1,1)"));
    Release();
    Settle();
    EXPECT_FALSE(HasRun(Grid()));
}

TEST_F(BoardTest, FindMatchKeepsOneStraightLine)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    EXPECT_TRUE(board->FindMatch(false, CellCoord(1, 1)).IsEmpty());
    board->GetCellSafe(1, 0)->SetChip("Chips/Red");
    board->GetCellSafe(1, 2)->SetChip("Chips/Red");
    board->GetCellSafe(0, 1)->SetChip("Chips/Red");
    // A row of three and a column of two through (1,1): the row wins.
    const PossibleMatch match = board->FindMatch(false, CellCoord(1, 1));
    EXPECT_EQ((std::deque<CellCoord>{CellCoord(1, 0), CellCoord(1, 1), CellCoord(1, 2)}), match.coords);
    board->GetCellSafe(2, 1)->SetChip("Chips/Red");
    const PossibleMatch column = board->FindMatch(false, CellCoord(0, 1));
    EXPECT_EQ((std::deque<CellCoord>{CellCoord(0, 1), CellCoord(1, 1), CellCoord(2, 1)}), column.coords);
}

TEST_F(BoardTest, RefusedMatchesStayOnTheBoard)
{
    RunObjectLua("allow_matches = false");
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    EXPECT_TRUE(board->InterchangeCells(2, 1, 1, 1));
    Settle();
    EXPECT_EQ((std::vector<std::string>{"RGB", "GBG", "RRR"}), Grid());
    EXPECT_TRUE(Heard("ProceedMatchRequest"));
    EXPECT_FALSE(Heard("OnProceedMatch"));
}

TEST_F(BoardTest, BrokenLevelsAreRefusedPlaceByPlace)
{
    struct Case
    {
        const char* model;
        const char* logged;
        std::vector<std::string> grid;
    };
    const Case cases[] = {
        {"Levels/NegativeCell", "negative place", {"R"}},
        // The grid would hold a slot for every place up to the farthest cell.
        {"Levels/FarCell", "lies beyond the largest board", {"R"}},
        {"Levels/DuplicateCell", "a second cell at (0, 0)", {"R"}},
        {"Levels/NoPlace", "has no \"I\" or \"J\"", {"R"}},
        {"Levels/NoCells", "", {}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Load(c.model)) << c.model;
        EXPECT_EQ(c.grid, Grid()) << c.model;
        if (*c.logged)
            EXPECT_TRUE(log.Contains(c.logged)) << c.model;
        EXPECT_EQ(c.grid.size(), board->GetNonEmptyCells().size()) << c.model;
        ShowBoard();
        EXPECT_TRUE(board->IsShown()) << c.model;
        board->Detach();
        board.reset();
    }
}

TEST_F(BoardTest, CellsLoadedOutOfOrderAreListedRowByRow)
{
    ASSERT_TRUE(Load("Levels/ReversedCells"));
    EXPECT_EQ((std::vector<std::string>{".B", "GR"}), Grid());
    const std::vector<CellCoord> coords{{0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(coords, board->GetNonEmptyCellCoords());
    ASSERT_EQ(coords.size(), board->GetNonEmptyCells().size());
    for (std::size_t k = 0; k < coords.size(); ++k)
        EXPECT_EQ(board->GetCellSafe(coords[k]), board->GetNonEmptyCells()[k]) << k;
    luabind::globals(ObjectLua())["test_board"] = board;
    EXPECT_EQ(3, Eval<int>("test_board:GetNonEmptyCellsVector():size()"));
}

TEST_F(BoardTest, StonesBreakBesideAMatchAndAreCounted)
{
    ASSERT_TRUE(Load("Levels/StoneBoard"));
    EXPECT_EQ(1, board->GetNStones());
    ShowBoard();
    EXPECT_TRUE(board->ApplyMatch(1, 0));
    Settle();
    EXPECT_EQ(0, board->GetNStones());
    EXPECT_FALSE(board->GetCellSafe(0, 0)->HasStone());
}

TEST_F(BoardTest, ScriptCallsOnHolesAreRefused)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    EXPECT_FALSE(board->SelectCell(CellCoord(5, 5), Kavo::Vector()));
    EXPECT_FALSE(board->ApplySwapChips(0, 0, 9, 9));
    EXPECT_FALSE(board->SetRandomChip(CellCoord(-1, 0)));
    EXPECT_FALSE(board->SetCellHighlightType(CH_ROW));
    EXPECT_TRUE(board->SetCellHighlightType(CH_REALCELL));
    EXPECT_FALSE(board->ApplyMatch(7, 0));
}

TEST_F(BoardTest, ReshuffleLocksEveryCellUntilItFinishes)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    EXPECT_TRUE(board->ApplyReshuffleRequest());
    EXPECT_FALSE(board->ApplyReshuffleRequest());
    ShowBoard();
    for (const CellPtr& cell : board->GetNonEmptyCells())
        EXPECT_TRUE(cell->IsBusy());
    board->OnReshuffleFinish();
    EXPECT_TRUE(Heard("OnReshuffleFinish"));
    Settle();
    EXPECT_EQ((std::vector<std::string>{"RGB", "GRG", "RBR"}), Grid());
}

TEST_F(BoardTest, AFailingHookCountsAsRefusalAndLeavesNoBusyCell)
{
    RunObjectLua("fail_matches = true");
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    ScriptReports reports;
    EXPECT_TRUE(board->InterchangeCells(2, 1, 1, 1));
    Settle();
    EXPECT_NE("", reports.Take());
    EXPECT_EQ((std::vector<std::string>{"RGB", "GBG", "RRR"}), Grid());
    EXPECT_FALSE(AnyBusy());
    // The level recovers: once the hook agrees, the next test clears the run.
    RunObjectLua("fail_matches = false");
    EXPECT_TRUE(board->TestMatchAndProceed(false, CellCoord(2, 0)));
    Settle();
    EXPECT_FALSE(HasRun(Grid()));
}

TEST_F(BoardTest, LuaSeesTheBoardClassAndIsRefusedOutsideTheGrid)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    luabind::globals(ObjectLua())["test_board"] = board;
    EXPECT_EQ(1, Eval<int>("Kavo.Match3.Board.CH_REALCELL"));
    EXPECT_EQ(-1, Eval<int>("board_wrong_cell_coord.i"));
    EXPECT_EQ(3, Eval<int>("Kavo.Match3.Board.CellCoord(2, 3).j"));
    EXPECT_TRUE(Eval<bool>("test_board:IsCellExists(Kavo.Match3.Board.CellCoord(2, 2))"));
    EXPECT_FALSE(Eval<bool>("test_board:IsCellExists(3, 0)"));
    EXPECT_EQ(9, Eval<int>("test_board:GetNonEmptyCellCoordsVector():size()"));
    const char* refused[] = {
        "test_board:GetCell(3, 0)",
        "test_board:GetCell(-1, 0)",
        "test_board:SelectCell(Kavo.Match3.Board.CellCoord(7, 7), Vector(0, 0))",
        "test_board:SetCellHighlightType(5)",
        "test_board:ApplySwapChips(0, 0, 0, 9)",
        "test_board:SetRandomChip(Kavo.Match3.Board.CellCoord(0, -1))",
        "test_board:GetNonEmptyCellCoordsVector():at(20)",
    };
    for (const char* call : refused)
    {
        ScriptReports reports;
        RunObjectLua(call);
        EXPECT_EQ(1u, reports.lines.size()) << call;
    }
    // The lists are copies: a script's change does not reach the grid.
    RunObjectLua("local cells = test_board:GetNonEmptyCellsVector() cells:set(0, cells:at(1))");
    EXPECT_EQ("Red", board->GetNonEmptyCells()[0]->GetChip()->GetName());
}

TEST_F(BoardTest, BordersFollowCellsAndHoles)
{
    struct Case
    {
        const char* model;
        std::map<std::string, int> pieces;
    };
    const Case cases[] = {
        {"Levels/Full2x2",
         {{"BorderTopLeft", 1}, {"BorderTopRight", 1}, {"BorderBottomLeft", 1}, {"BorderBottomRight", 1},
          {"BorderTop", 2}, {"BorderBottom", 2}, {"BorderLeft", 2}, {"BorderRight", 2}}},
        {"Levels/HoleInMiddle",
         {{"BorderTopLeft", 1}, {"BorderTopRight", 1}, {"BorderBottomLeft", 1}, {"BorderBottomRight", 1},
          {"BorderTop", 3}, {"BorderBottom", 3}, {"BorderLeft", 3}, {"BorderRight", 3}, {"DecorClosed", 1}}},
        {"Levels/HoleAtTop",
         {{"BorderTopLeft", 2}, {"BorderTopRight", 2}, {"BorderBottomLeft", 1}, {"BorderBottomRight", 1},
          {"BorderTop", 2}, {"BorderBottom", 3}, {"BorderLeft", 3}, {"BorderRight", 3}, {"Decor3EdgesTop", 1}}},
        // (0,1) and (1,0) are holes at the edge, each beside both cells: corner decorations.
        {"Levels/HoleAtEdge",
         {{"BorderTopLeft", 1}, {"BorderTopRight", 2}, {"BorderBottomLeft", 2}, {"BorderBottomRight", 1},
          {"BorderTop", 1}, {"BorderBottom", 1}, {"BorderLeft", 1}, {"BorderRight", 1}, {"DecorBottomLeft", 1},
          {"DecorTopRight", 1}}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Load(c.model)) << c.model;
        ShowBoard();
        for (int pass = 0; pass < 2; ++pass)
        {
            std::map<std::string, int> counted;
            for (const Kavo::ObjectPtr& child : *board->GetChildren())
                if (!boost::dynamic_pointer_cast<Cell>(child) && child->GetName().compare(0, 6, "Border") == 0)
                    ++counted[child->GetName()];
                else if (child->GetName().compare(0, 5, "Decor") == 0)
                    ++counted[child->GetName()];
            EXPECT_EQ(c.pieces, counted) << c.model << " pass " << pass;
            board->RebuildBorder(); // the second pass sees no piece twice
        }
        board->Detach();
        board.reset();
    }
}

TEST_F(BoardTest, MatchedChipsLeaveNoCopiesBehind)
{
    struct Case
    {
        const char* model;
        const char* chip;
        int shown;
    };
    // Blow type 0 pops a copy of each matched chip and takes it away; type 3 plays the copy's
    // composition once (this one would loop) and takes it away at its end, and makes no copy of
    // a chip without one; an unknown type makes none.
    const Case cases[] = {{"Levels/DemoBoard", "Chips/Red", 3},
                          {"Levels/CompositionBlow", "Chips/Fading", 3},
                          {"Levels/CompositionBlow", "Chips/Red", 0},
                          {"Levels/UnknownBlow", "Chips/Red", 0}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Load(c.model)) << c.model;
        ShowBoard();
        PossibleMatch run;
        run.coords = {CellCoord(2, 0), CellCoord(2, 1), CellCoord(2, 2)};
        for (const CellCoord& at : run.coords)
            board->GetCellSafe(at)->SetChip(c.chip);
        board->ProceedMatch(run);
        EXPECT_EQ(c.shown, CountFalling()) << c.model << " " << c.chip;
        Step(0.25f);
        EXPECT_EQ(c.shown, CountFalling()) << c.model << " " << c.chip;
        Settle();
        for (int n = 0; n < 8; ++n)
            Step(0.125f);
        EXPECT_EQ(0, CountFalling()) << c.model << " " << c.chip;
        // A chipless cell matched by a script call goes through without an effect.
        board->GetCellSafe(2, 0)->SetChip("");
        EXPECT_TRUE(board->ApplyMatch(2, 0));
        Settle();
        board->Detach();
        board.reset();
    }
}

TEST_F(BoardTest, AcceptedSwapPlaysItsSoundAndAMissingSoundStopsNothing)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    ASSERT_TRUE(board->InterchangeCells(2, 1, 1, 1));
    auto* sound = dynamic_cast<Kavo::Components::Audio*>(board->GetCellSafe(2, 1)->GetComponent("Match3/ChipSwap Audio"));
    ASSERT_TRUE(sound);
    EXPECT_EQ("Match3/ChipSwap.ogg", sound->GetFilePath());
    EXPECT_FALSE(sound->IsStreaming());
    Step(0.0625f);
    EXPECT_FALSE(board->GetCellSafe(2, 1)->HasComponent("Match3/ChipSwap Audio"));
    Settle();
    EXPECT_FALSE(HasRun(Grid()));
    // Landing chips that can bounce tell the optional hook, with the swap's own arrival as a user move.
    EXPECT_TRUE(Heard("OnCellItemFallDown (2,1) 640 true"));
    EXPECT_TRUE(Heard("OnCellItemFallDown (2,0) 640 false"));
}

TEST_F(BoardTest, AFreedSelectedCellEndsTheSelection)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    Press(Kavo::Vector(200, 120)); // (1,2)
    Release();
    ASSERT_EQ(std::vector<CellCoord>{CellCoord(1, 2)}, board->GetSelectedCellsCoords());
    RunObjectLua("hook_log = {}");
    ASSERT_TRUE(board->ApplyMatch(1, 2));
    Settle();
    EXPECT_TRUE(board->GetSelectedCellsCoords().empty());
    EXPECT_TRUE(Heard("OnDeselectCell"));
}

TEST_F(BoardTest, CentringAndScreenTestsUseSceneUnits)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    board->MoveToScreenCenter();
    // The 240-unit board in the middle of the 2048 x 1536 screen.
    EXPECT_EQ(Kavo::Vector(904, 648), board->GetTransform()->GetPosition());
    struct Case
    {
        Kavo::Vector boardAt;
        bool seen;
    };
    // The cell at (0,0) is 80 units wide and centred 40 units into the board.
    const Case cases[] = {
        {Kavo::Vector(1800, 1400), true},  {Kavo::Vector(2040, 0), true}, {Kavo::Vector(-120, 0), true},
        {Kavo::Vector(-121, 0), false},    {Kavo::Vector(2089, 0), false}, {Kavo::Vector(0, 1577), false},
    };
    for (const Case& c : cases)
    {
        board->GetTransform()->SetPosition(c.boardAt);
        EXPECT_EQ(c.seen, board->IsOnScreen(board->GetCellSafe(0, 0))) << c.boardAt.x << ", " << c.boardAt.y;
    }
}

TEST_F(BoardTest, HighlightsFollowTheMouse)
{
    ASSERT_TRUE(Load("Levels/RowHighlights"));
    ShowBoard();
    const auto alpha = [](const Kavo::ObjectPtr& object) { return float(object->GetTransform()->GetAlpha()); };
    const auto at = [](const Kavo::ObjectPtr& object) { return object->GetTransform()->GetGlobalPosition(); };
    const Kavo::ObjectPtr basic = board->GetCellBasicHighlight();
    ASSERT_TRUE(basic);

    EXPECT_TRUE(board->SetCellHighlightType(CH_REALCELL));
    MoveTo(Kavo::Vector(200, 50)); // (0,2)
    EXPECT_EQ(1.f, alpha(board->GetCurrentHighlight()));
    EXPECT_EQ(Kavo::Vector(200, 40), at(board->GetCurrentHighlight()));
    EXPECT_EQ(board->GetCellSafe(0, 2).get(), basic->GetParentPointer());
    EXPECT_EQ(1.f, alpha(basic));
    MoveTo(Kavo::Vector(130, 110)); // the hole at (1,1): the highlight follows the mouse
    EXPECT_EQ(Kavo::Vector(130, 110), at(board->GetCurrentHighlight()));
    EXPECT_EQ(0.f, alpha(basic));

    // Only holes: it starts on the first one and hides over cells.
    EXPECT_TRUE(board->SetCellHighlightType(CH_POSSIBLECELLNOTEXISTS));
    EXPECT_EQ(Kavo::Vector(120, 120), at(board->GetCurrentHighlight()));
    MoveTo(Kavo::Vector(40, 40));
    EXPECT_EQ(0.f, alpha(board->GetCurrentHighlight()));
    MoveTo(Kavo::Vector(125, 125));
    EXPECT_EQ(1.f, alpha(board->GetCurrentHighlight()));

    // A row highlight stands in the middle of the hovered row.
    EXPECT_TRUE(board->SetCellHighlightType(CH_ROW));
    MoveTo(Kavo::Vector(40, 200)); // (2,0)
    EXPECT_EQ(Kavo::Vector(120, 200), at(board->GetCurrentHighlight()));
    EXPECT_EQ(1.f, alpha(board->GetCurrentHighlight()));
    // One highlight object at a time hangs below the board.
    int highlights = 0;
    for (const Kavo::ObjectPtr& child : *board->GetChildren())
        highlights += child == board->GetCurrentHighlight() ? 1 : 0;
    EXPECT_EQ(1, highlights);
}

TEST_F(BoardTest, CloningOrbCopiesItselfIntoAFreedNeighbour)
{
    struct Case
    {
        const char* probability;
        Kavo::Vector boardAt;
        std::vector<std::string> grid;
    };
    // The orb above the freed centre clones (the one to its left waits); with probability 0 or
    // off the screen the orb above falls in instead.
    const Case cases[] = {
        {"nil", Kavo::Vector(), {"ROG", "OOR", "GRB"}},
        {"0", Kavo::Vector(), {"R.G", "OOR", "GRB"}},
        {"nil", Kavo::Vector(-1000, 0), {"R.G", "OOR", "GRB"}},
    };
    for (const Case& c : cases)
    {
        RunObjectLua(std::string("orb_probability = ") + c.probability);
        ASSERT_TRUE(Load("Levels/CloningBoard"));
        board->GetTransform()->SetPosition(c.boardAt);
        ShowBoard();
        ASSERT_TRUE(board->ApplyMatch(1, 1));
        for (int n = 0; n < 6; ++n)
            Step(0.0625f);
        const bool clones = c.grid[0][1] == 'O';
        EXPECT_EQ(clones, board->GetCellSafe(0, 1)->IsBusy()) << c.probability;
        EXPECT_FALSE(board->GetCellSafe(1, 0)->IsBusy()) << c.probability;
        Settle();
        EXPECT_EQ(c.grid, Grid()) << c.probability;
        EXPECT_EQ(!clones, Heard("OnCellFree (1,1)")) << c.probability;
        EXPECT_FALSE(log.Contains("failed")) << c.probability; // the timed holds end quietly
        if (clones)
        {
            // The copy rests in its cell, whatever the cell size.
            const Kavo::Vector rest = ChipPosition(*board->GetCellSafe(1, 1));
            EXPECT_NEAR(0, rest.x, 0.001f);
            EXPECT_NEAR(0, rest.y, 0.001f);
            EXPECT_EQ(1.f, float(board->GetCellSafe(1, 1)->GetChip()->GetTransform()->GetAlpha()));
        }
        board->Detach();
        board.reset();
        RunObjectLua("hook_log = {}");
    }
}

// A cell blown by a bonus chip leaves like a matched one: its chip's falling copy pops, an
// "Explosion" marks the cell, and the cell is held until the copy has shown before it refills.
TEST_F(BoardTest, BlownCellsShowTheirChipLeavingAndAnExplosion)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    RunObjectLua("hook_log = {}");
    ASSERT_TRUE(board->BlowCell(CellCoord(1, 1), 0));
    Step(0.0625f);
    const CellPtr blown = board->GetCellSafe(1, 1);
    EXPECT_FALSE(blown->HasChip());
    EXPECT_TRUE(blown->IsBusy());
    EXPECT_EQ(1, CountChildren("FallingRed"));
    ASSERT_EQ(1, CountChildren("Explosion"));
    for (const Kavo::ObjectPtr& child : *board->GetChildren())
        if (child->GetName() == "Explosion")
            EXPECT_EQ(Kavo::Vector(120, 120), child->GetTransform()->GetPosition());
    EXPECT_EQ((std::vector<std::string>{"OnCellMatchBefore (1,1)", "OnCellMatch (1,1)"}), HookLog());
    // Held for 0.3 s: nothing falls in before then.
    for (int n = 0; n < 3; ++n)
        Step(0.0625f);
    EXPECT_TRUE(blown->IsBusy());
    EXPECT_EQ((std::vector<std::string>{"RGB", "G.G", "RBR"}), Grid());
    for (int n = 0; n < 3; ++n)
        Step(0.0625f);
    EXPECT_TRUE(Heard("OnCellFree (1,1)"));
    Settle();
    for (int n = 0; n < 8; ++n)
        Step(0.125f);
    // The green above fell in and made a row of three, which cleared in turn.
    EXPECT_EQ((std::vector<std::string>{"BBR", "RGB", "RBR"}), Grid());
    EXPECT_EQ(0, CountFalling());
    EXPECT_EQ(0, CountChildren("Explosion")); // its own key changer took it away

    // A cell without a chip only gets the explosion; a hole or a fall-down-only chip is not blown.
    board->GetCellSafe(2, 0)->SetChip("");
    ASSERT_TRUE(board->BlowCell(CellCoord(2, 0), 0));
    Step(0.0625f);
    EXPECT_EQ(1, CountChildren("Explosion"));
    EXPECT_EQ(0, CountFalling());
    EXPECT_FALSE(board->BlowCell(CellCoord(3, 0), 0));
    board->GetCellSafe(2, 2)->SetChip("Chips/Crate");
    EXPECT_FALSE(board->BlowCell(CellCoord(2, 2), 0));
}

// A loaded board fills its empty cells, spawners included, without a ready run, and every spawner
// ends idle with its chip: nothing spawns over it and the show finds nothing to clear.
TEST_F(BoardTest, LoadedSpawnersHoldTheirRandomChipWithoutRuns)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        Kavo::SetRandomState(seed);
        ASSERT_TRUE(Load("Levels/SpawnerFill"));
        const std::vector<std::string> loaded = Grid();
        EXPECT_FALSE(HasRun(loaded)) << "seed " << seed;
        EXPECT_FALSE(AnyBusy()) << "seed " << seed;
        if (seed == 1)
            EXPECT_EQ((std::vector<std::string>{"RGBG", "GGRR", "BBRR", "BBGG"}), loaded);
        ShowBoard();
        for (int n = 0; n < 8; ++n)
            Step(0.0625f);
        EXPECT_EQ(loaded, Grid()) << "seed " << seed;
        EXPECT_FALSE(Heard("ProceedMatchRequest")) << "seed " << seed;
        board->Detach();
        board.reset();
        RunObjectLua("hook_log = {}");
    }
}

// A script's random chip for a spawner waiting to spawn: the spawn gives way and the chip stays;
// a lock of the cell locker stays on the spawner.
TEST_F(BoardTest, RandomChipForABusySpawnerReplacesItsSpawnButNotItsLock)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    board->GetCellSafe(0, 1)->SetChip("");
    ASSERT_TRUE(board->GetCellSafe(0, 1)->GetJob("CellSpawnChip"));
    ASSERT_TRUE(board->SetRandomChip(CellCoord(0, 1)));
    EXPECT_FALSE(board->GetCellSafe(0, 1)->IsBusy());
    const std::vector<std::string> chosen = Grid();
    EXPECT_EQ((std::vector<std::string>{"RGB", "GRG", "RBR"}), chosen);
    for (int n = 0; n < 8; ++n)
        Step(0.0625f);
    EXPECT_EQ(chosen, Grid());

    ASSERT_TRUE(board->ApplyReshuffleRequest());
    ASSERT_TRUE(HasDoNothingJobWithoutLifetime(*board->GetCellSafe(0, 2)));
    ASSERT_TRUE(board->SetRandomChip(CellCoord(0, 2)));
    EXPECT_TRUE(HasDoNothingJobWithoutLifetime(*board->GetCellSafe(0, 2)));
    EXPECT_EQ(1u, board->GetCellSafe(0, 2)->GetJobs().size());
    board->OnReshuffleFinish();
    Settle();
    EXPECT_FALSE(AnyBusy());
}

// Chain mode: a press while a chain is picked ends the chain, whatever the button; a chain grows
// only by dragging over matching neighbours.
TEST_F(BoardTest, ChainModePressOnAFarCellEndsTheChain)
{
    ASSERT_TRUE(Load("Levels/ChainBoard"));
    ShowBoard();
    RunObjectLua("hook_log = {}");
    Press(At(0, 0));
    Press(At(2, 2), Kavo::MouseButton::Right); // the same colour, far away
    EXPECT_TRUE(board->GetSelectedCellsCoords().empty());
    Release(Kavo::MouseButton::Right);
    Release();
    Settle();
    EXPECT_EQ((std::vector<std::string>{"OnSelectCell (0,0)", "OnDeselectCell"}), HookLog());
    EXPECT_EQ((std::vector<std::string>{"RRG", "GBB", "RGR"}), Grid());

    // Dragged over the matching neighbour, the chain of two is proceeded on release.
    Press(At(0, 0));
    MoveTo(At(0, 1));
    EXPECT_EQ((std::vector<CellCoord>{CellCoord(0, 0), CellCoord(0, 1)}), board->GetSelectedCellsCoords());
    Release();
    EXPECT_TRUE(Heard("ProceedMatchRequest"));
    EXPECT_TRUE(board->GetSelectedCellsCoords().empty());
}

// Swap mode: pressing the picked chip again, or a cell that is not its neighbour, only ends the
// selection; a neighbour is asked to swap.
TEST_F(BoardTest, SwapModePressOnThePickedChipOrAFarCellDeselects)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    RunObjectLua("hook_log = {}");
    Press(At(1, 1));
    Release();
    Press(At(1, 1));
    Release();
    EXPECT_TRUE(board->GetSelectedCellsCoords().empty());
    Press(At(1, 1));
    Release();
    Press(At(0, 0));
    Release();
    EXPECT_TRUE(board->GetSelectedCellsCoords().empty());
    const std::vector<std::string> expected = {"OnSelectCell (1,1)", "OnDeselectCell", "OnSelectCell (1,1)",
                                               "OnDeselectCell"};
    EXPECT_EQ(expected, HookLog());
    Settle();
    EXPECT_EQ((std::vector<std::string>{"RGB", "GRG", "RBR"}), Grid());
}

// Both chips of a swap hear that the player's move brought them to rest, each with its own cell
// first: a bonus chip fires whether it was picked or the other chip was swapped into it.
TEST_F(BoardTest, BothChipsOfASwapHearTheSlideFinish)
{
    RunObjectLua("function BonusFired(i, j) hook_log[#hook_log + 1] = 'BonusFired ' .. i .. ',' .. j end");
    ASSERT_TRUE(Load("Levels/BonusSwap"));
    ShowBoard();
    RunObjectLua("hook_log = {}");
    // The red above moves down into the bonus chip's cell; the bonus chip goes up.
    ASSERT_TRUE(board->InterchangeCells(1, 1, 0, 1));
    Settle();
    const auto fired = HookLogFrom("BonusFired");
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ("BonusFired 0,1", fired.front());
    EXPECT_EQ(1, std::count_if(fired.begin(), fired.end(), [](const std::string& line) {
                  return line.compare(0, 10, "BonusFired") == 0;
              }));
    // The bonus chip fell back into the emptied row; there are no spawners.
    EXPECT_EQ((std::vector<std::string>{"...", "GBG", "BGB"}), Grid());
}

// A script that sets a slide's velocity to 0 stops the chip where it is; the job waits and the
// swap is not tested until the chip moves on.
TEST_F(BoardTest, SlideVelocityZeroFromLuaStopsTheChip)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    luabind::globals(ObjectLua())["test_board"] = board;
    RunObjectLua("hook_log = {}");
    ASSERT_TRUE(board->InterchangeCells(2, 1, 1, 1));
    Step(0.0625f); // 40 of 80 units
    ScriptReports reports;
    RunObjectLua("for _, at in ipairs({ {2, 1}, {1, 1} }) do\n"
                 "  test_board:GetCell(at[1], at[2]):GetJob('CellSlideItem').velocity = 0\n"
                 "end");
    EXPECT_EQ("", reports.Take());
    for (int n = 0; n < 8; ++n)
        Step(0.0625f);
    EXPECT_EQ(Kavo::Vector(0, -40), ChipPosition(*board->GetCellSafe(2, 1)));
    EXPECT_EQ(Kavo::Vector(0, 40), ChipPosition(*board->GetCellSafe(1, 1)));
    EXPECT_TRUE(board->GetCellSafe(2, 1)->IsBusy());
    EXPECT_FALSE(Heard("ProceedMatchRequest"));
    // Not a number is refused; a speed again lets the chips arrive and the run go.
    RunObjectLua("test_board:GetCell(2, 1):GetJob('CellSlideItem').velocity = 0 / 0");
    EXPECT_TRUE(log.Contains("a chip cannot slide at the velocity"));
    RunObjectLua("for _, at in ipairs({ {2, 1}, {1, 1} }) do\n"
                 "  test_board:GetCell(at[1], at[2]):GetJob('CellSlideItem').velocity = 640\n"
                 "end");
    Step(0.0625f);
    EXPECT_EQ(Kavo::Vector(0, 0), ChipPosition(*board->GetCellSafe(2, 1)));
    Settle();
    EXPECT_TRUE(Heard("ProceedMatchRequest"));
    // As a swap that was never stopped ends.
    EXPECT_EQ((std::vector<std::string>{"GBB", "RGB", "GBG"}), Grid());
}

// An item whose model does not exist is left out with a row that names the model and the cell.
TEST_F(BoardTest, ItemsOfMissingModelsAreLeftOutWithARow)
{
    ASSERT_TRUE(Load("Levels/MissingItems"));
    EXPECT_EQ((std::vector<std::string>{"R.B"}), Grid());
    EXPECT_TRUE(log.Contains("Cell \"(0, 1)\": there is no chip model \"Chips/Missing\""));
    EXPECT_TRUE(log.Contains("Cell \"(0, 1)\": there is no stone model \"Items/Missing\""));
    EXPECT_FALSE(log.Contains("MovementCondition"));
    EXPECT_EQ(0, board->GetNStones());
    // A chip that is asked for later keeps the cell as it was.
    board->GetCellSafe(0, 0)->SetChip("Chips/Nowhere");
    EXPECT_TRUE(log.Contains("Cell \"(0, 0)\": there is no chip model \"Chips/Nowhere\""));
    EXPECT_EQ((std::vector<std::string>{"R.B"}), Grid());
    // Scripts that make an item of a missing model get an error.
    ScriptReports reports;
    RunObjectLua("Components.Stone('Items/Missing')");
    ASSERT_EQ(1u, reports.lines.size());
    EXPECT_NE(std::string::npos, reports.lines[0].find("there is no model \"Items/Missing\""));
}

// A level script without a required hook: every call of it is reported by name, a question counts
// as refused and the board goes on without leaving a cell busy.
TEST_F(BoardTest, MissingRequiredHooksAreReportedAndCountAsRefused)
{
    ASSERT_TRUE(Load("Levels/DemoBoard"));
    ShowBoard();
    RunObjectLua("silent_level = {\n"
                 "  TestChipFallDownPossibility = function() return true end,\n"
                 "  TestChipFallDownTargetPossibility = function() return true end,\n"
                 "}");
    board->GetScript()->SetHandler(luabind::globals(ObjectLua())["silent_level"]);
    ScriptReports reports;
    EXPECT_FALSE(board->InterchangeCells(2, 1, 1, 1));
    ASSERT_EQ(1u, reports.lines.size());
    EXPECT_NE(std::string::npos,
              reports.lines[0].find("the level script has no hook \"InterchangeCellsRequest\""));
    EXPECT_FALSE(AnyBusy());
    reports.lines.clear();
    ASSERT_TRUE(board->ApplyMatch(1, 0)); // the spawner's chip falls in, the spawner refills
    Settle();
    const std::string reported = reports.Take();
    for (const char* hook : {"OnCellJobsStart", "OnCellMatchBefore", "OnCellMatch", "OnCellFree",
                             "OnCellNewChip", "OnChipMoveFinish", "OnCellJobsFinish"})
        EXPECT_NE(std::string::npos, reported.find(std::string("no hook \"") + hook + "\"")) << hook;
    EXPECT_FALSE(AnyBusy());
    for (const std::string& row : Grid())
        EXPECT_EQ(std::string::npos, row.find('.'));
}

} // namespace KavoTest
