#pragma once

#include "Kavo/Gameplays/Match3/BorderPieceSet.h"
#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/Gameplays/Match3/CellCoord.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kavo
{

class DataStorage;

namespace Components
{
class Action;
}

namespace Match3
{

class CellsLocker;

// How the highlight follows the mouse.
enum CellHighlightType
{
    CH_NONE = 0,
    CH_REALCELL = 1,
    CH_3X3 = 2,
    CH_POSSIBLECELL = 3,
    CH_POSSIBLECELLNOTEXISTS = 4,
    CH_ROW = 5,
    CH_COLUMN = 6,
};

// The playing field of a match-3 level: a rectangular grid of cells loaded from the board model,
// the swap and drag input, match search and resolution, falling and refill, and the border pieces.
// The level script rules it through hooks.
class Board : public Object
{
public:
    using Function = boost::function<void()>;
    using MatchFunction = boost::function<void(const PossibleMatch&)>;
    using CoordFunction = boost::function<void(const CellCoord&)>;
    using MousePositionSource = boost::function<Vector()>;

    // Rows and columns are numbered 0 ... MaxSide - 1: a cell further out is refused.
    static constexpr int MaxSide = 256;

    explicit Board(const std::string& modelPath);
    ~Board() override;

    bool PullDataFrom(Model& model, bool withBase) override;
    void PushData(bool withChildren, bool ignoreChanges) override;
    void Save(bool withChildren) const override;

    virtual void SetEnabled(bool value);
    virtual Vector GetBoardSize() const;
    virtual bool OnInputEvent(const InputEvent& event);

    // --- Grid ---
    int GetRowCount() const { return int(Cells.size()); }
    int GetColumnCount() const { return Cells.empty() ? 0 : int(Cells[0].size()); }
    // Null outside the grid or on a hole.
    CellPtr GetCellSafe(int i, int j) const;
    CellPtr GetCellSafe(const CellCoord& c) const { return GetCellSafe(c.i, c.j); }
    bool IsCellInBoardEdges(int i, int j) const;
    bool IsCellInBoardEdges(const CellCoord& c) const { return IsCellInBoardEdges(c.i, c.j); }
    bool IsCellExists(int i, int j) const;
    bool IsCellExists(const CellCoord& c) const { return IsCellExists(c.i, c.j); }
    bool IsCellSelected(const CellCoord& c) const;
    CellPtr GetCellUnderMouse() const { return GetCellSafe(Hovered); }
    const CellGrid& GetCells() const { return Cells; }
    // The cells in row-major order.
    const std::vector<CellPtr>& GetNonEmptyCells() const;
    const std::vector<CellCoord>& GetNonEmptyCellCoords() const;
    int GetNBacks() const { return BackCount; }
    int GetNStones() const { return StoneCount; }
    bool IsShown() const { return Shown; }
    bool IsEnabled() const { return Enabled; }
    float GetCellSize() const { return CellSize; }
    float GetVerticalVelocity() const { return VerticalVelocity; }
    float GetDiagonalVelocity() const { return DiagonalVelocity; }
    // The cells locker while it is attached; null once something removed it.
    CellsLocker* GetLocker() const;

    Vector GetPosByCoord(const CellCoord& c) const;
    CellCoord ScreenToBoard(const Vector& v) const;
    CellCoord GetCoordByPos(const Vector& v) const;

    // Builds a cell from a "Cells" element; null (with an error row) for a place outside
    // 0 ... MaxSide - 1 or a taken one.
    CellPtr CreateCell(const DataStorage& record, int i, int j);
    // Joins the cell to the board at a hole of the grid; false for a taken or outside place.
    bool AddCell(const CellPtr& cell, int i, int j);
    void Resize(int rows, int columns);
    void Show();
    Components::Action* AddDelayedCall(float delay, const Function& function, const std::string& name);
    bool IsOnScreen(const ObjectPtr& object) const;
    void MoveToScreenCenter();
    void NotifyStateChanged();

    // --- Selection, swap and drag ---
    bool SelectCell(const CellCoord& c, const Vector& mousePosition);
    void DeselectCells();
    const std::vector<CellCoord>& GetSelectedCellsCoords() const { return Selection; }
    bool SetCellHighlightType(int type);
    int GetCellHighlightType() const { return HighlightType; }
    const ObjectPtr& GetCurrentHighlight() const { return CurrentHighlight; }
    const ObjectPtr& GetCellBasicHighlight() const { return CellBasicHighlight; }
    // Swaps the chips of two orthogonal neighbours; false when the move is refused.
    bool InterchangeCells(int i1, int j1, int i2, int j2);
    bool TestPossibleInterchange(const CellCoord& target, const CellCoord& selected, bool userSwap) const;
    void OnChipMoveFinish(const CellCoord& c, bool userMove);
    void OnMouseMove(const Vector& mouse);
    // Where the board reads the mouse; the application's mouse unless a test sets one.
    static void SetMousePositionSource(const MousePositionSource& source);

    // --- Matches ---
    PossibleMatch FindMatch(bool userSwap, const CellCoord& c) const;
    bool TestMatchAndProceed(bool userSwap, const CellCoord& c);
    void TestAllCellsForMatches();
    void OnCellJobsFinish(const CellCoord& c, bool userMove);
    bool RequestProceedMatch(const PossibleMatch& match);
    void ProceedMatch(const PossibleMatch& match);
    void OnCellMatch(const CellCoord& c);
    bool ApplyMatch(int i, int j);
    // Matches the cell after the delay; as that match begins, OnBlowCell.
    bool BlowCell(const CellCoord& c, float delay);
    void OnBlowCell(const CellCoord& c);

    // --- Falling and refill ---
    void OnCellFree(const CellCoord& c);
    bool TestChipFallDownPossibility(const CellCoord& c, bool userMove);
    void TestChipsFallDownPossibility();
    bool TestFallTarget(const CellCoord& c);
    bool FindFallSource(const CellCoord& c) const;
    void OnCellNewChip(const CellCoord& c, bool userMove);
    // A chip model of "ChipsForRandom" drawn at random, among those that exist; empty when none does.
    std::string GetRandomChipName() const;
    bool SetRandomChip(const CellCoord& c);
    bool IsChipAvailable(const std::string& name) const;
    const std::vector<std::string>& GetAvailableChipTypes() const { return ChipsForRandom; }
    bool ApplySwapChips(int i1, int j1, int i2, int j2);
    bool ApplyReshuffleRequest();
    void Reshuffle() {}
    void OnReshuffleFinish();

    // --- Borders ---
    void RebuildBorder();
    void RebuildBorderAroundCell(int i, int j);
    // The pieces a grid square placed, in placing order.
    std::vector<ObjectPtr> GetBorderPieces(const CellCoord& square) const;

    std::vector<Function> StateChangedHandlers;
    std::vector<MatchFunction> ProceedMatchHandlers;
    std::vector<CoordFunction> CellMatchHandlers;
    std::vector<Function> BorderRebuiltHandlers;
    std::vector<Function> BombBonusHandlers;

protected:
    // A cells locker that leaves the board (a script's Remove) lets its cells go first.
    void OnComponentRemoved(Components::IComponent& component) override;

private:
    void LoadBoardKeys(Model& model);
    void LoadCells(Model& model);
    void LoadMarkers(Model& model);
    void BindCell(Cell& cell, int i, int j);
    void RefreshNonEmptyCells() const;
    // The models of "ChipsForRandom" that exist; each missing one gets an error row, once.
    std::vector<std::string> GetUsableChipModels() const;
    void EndShow();

    // Hooks: every call goes through the script's call helper; made while the board is being
    // built, they wait until it is complete.
    void CallHook(const std::string& name);
    template <typename... Args> void CallHook(const std::string& name, const Args&... args);
    template <typename... Args> bool AskHook(const std::string& name, const Args&... args);
    // The script that has the required hook; null, with a report through the script host, when
    // the board has no script or its script lacks the hook.
    Components::Script* FindRequiredHook(const std::string& name) const;

    Vector GetMousePosition() const;
    void PressCell(const CellCoord& c, const Vector& mouse);
    ObjectPtr GetHighlightObject(int type) const;
    CellCoord FirstHighlightPlace(int type) const;
    Vector GetLineHighlightPosition(const CellCoord& c) const;
    void ShowHighlightAt(const Vector& globalPosition);
    void HideHighlight();
    void PlaceHighlight(const Vector& mouse, bool hoverChanged);
    void PlaceBasicHighlight();
    void Drag(const Vector& mouse, const CellCoord& hovered);
    void PlaySwapSound(Cell& cell);
    void PairSwapHalf(const CellCoord& c);
    void PlayWrongMove(Cell& selected, const CellCoord& towards, const CellCoord& from);
    void OnUserSwapSettled(const CellCoordsPair& pair);
    std::vector<CellCoord> WalkMatching(bool userSwap, const CellCoord& centre, int di, int dj) const;
    void BreakNeighbourStones(const CellCoord& c);
    // A copy of the matched chip that shows it leaving; null for a blow type that would leave it.
    ObjectPtr CreateFallingEffect(float delay, const CellCoord& c);
    void ScheduleFallTest(const CellCoord& c);
    void RunFallTests();
    // The script's "orb_cloning_probability", else 1.
    float GetOrbCloningProbability() const;
    // True when an "OrbCloning" neighbour started to copy itself into the free cell.
    bool CloneOrbInto(const CellCoord& c);
    void CloneOrb(Cell& source, Cell& target, const Vector& offset);
    void BuildBorderDecor(int i1, int j1, int i2, int j2);
    // The piece belongs to the square that placed it; at is the square whose origin it takes.
    void PlaceBorderPiece(const CellCoord& square, int pieceIndex, const CellCoord& at);
    void RemoveBorderPieces(int i, int j);
    void PlaceCellBorder(int i, int j);
    void PlaceHoleDecor(int i, int j);

    CellGrid Cells;
    std::vector<CellCoordsPair> SwapHistory;
    std::list<CellCoordsPair> PendingSwaps;
    std::list<CellCoordsPair> ArrivedSwapHalves;
    std::list<CellCoordsPair> SettlingSwaps;
    BorderPieceSet Borders;
    std::map<std::pair<int, int>, std::vector<ObjectPtr>> BorderPieces;
    std::map<std::string, unsigned> DelayedCallNumbers;
    std::vector<CellCoord> PendingFallTests;
    boost::weak_ptr<Components::IComponent> FallTestCall;
    float ShowTime = 0;
    float HideTime = 0;
    float CellSize = 0;
    std::string CellBackground;
    float CellMatchDelay = 0;
    std::vector<std::string> ChipsForRandom;
    mutable std::set<std::string> MissingChipModels;
    float OrthogonalVelocity = 0;
    float VerticalVelocity = 0;
    float DiagonalVelocity = 0;
    std::vector<CellCoord> Selection;
    CellCoord Hovered = CellCoord::Invalid;
    Vector SelectPosition;
    boost::weak_ptr<Components::IComponent> Locker;
    ObjectPtr SelectedCellObject;
    int HighlightType = CH_NONE;
    CellCoord HighlightedCoord = CellCoord::Invalid;
    ObjectPtr CurrentHighlight;
    ObjectPtr CellHighlight;
    ObjectPtr Cell3x3Highlight;
    ObjectPtr RowHighlight;
    ObjectPtr ColumnHighlight;
    ObjectPtr CellBasicHighlight;
    int CellBlowType = 0;
    int CellItemFallDelayType = 0;
    int GameMode = 0;
    int BackCount = 0;
    int BacksAdded = 0;
    int StoneCount = 0;
    int StonesAdded = 0;
    bool Shown = false;
    bool Enabled = true;
    // Rebuilt from the grid when read after a cell joined: a board of n cells loads in O(n).
    mutable std::vector<CellPtr> NonEmptyCells;
    mutable std::vector<CellCoord> NonEmptyCellCoords;
    mutable bool NonEmptyCellsStale = false;
    bool FillWithRandomChipsOnStart = true;
    bool Dragging = false;
    bool Loaded = false;
    // A cell asked to be filled while it was being built, before the grid held it.
    bool FillRequestedWhileBuilding = false;
};

using BoardPtr = boost::shared_ptr<Board>;

} // namespace Match3
} // namespace Kavo
