/*
 * Turns mouse events into selections, swaps, chains and highlights, and follows a player's swap
 * until both chips have landed. OnInputEvent sends presses to PressCell and moves to OnMouseMove,
 * which updates the hovered cell, places the highlights and passes a held drag to Drag. Selection,
 * Dragging and SelectPosition carry a gesture from one event to the next; GameMode 0 swaps two
 * neighbours, and GameMode 2 gathers a chain that is proposed as a match on release. Accepted
 * swaps wait in PendingSwaps until PairSwapHalf has seen both chips arrive and moves them to
 * SettlingSwaps.
 */
#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/BoardHooks.h"
#include "Kavo/application/Application.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/Mouse.h"
#include "Kavo/application/Options.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/Audio.h"

#include <algorithm>
#include <cmath>

namespace Kavo
{
namespace Match3
{

namespace
{

// One source shared by all boards, created at the first call.
Board::MousePositionSource& MouseSource()
{
    static Board::MousePositionSource source;
    return source;
}

// Distance the mouse must move, strictly, before a press becomes a drag.
constexpr float DragThreshold = 12;

const char* const SwapSoundName = "Match3/ChipSwap Audio";
const char* const SwapSoundFile = "Match3/ChipSwap.ogg";

} // namespace

// An empty source gives control back to the application's mouse, since GetMousePosition tests it
// on each call.
void Board::SetMousePositionSource(const MousePositionSource& source)
{
    MouseSource() = source;
}

Vector Board::GetMousePosition() const
{
    if (MouseSource())
        return MouseSource()();
    Application* application = GetApplication();
    return application ? application->GetMouse().GetPosition() : Vector();
}

// The board handles the event first, then the script's OnInputEvent handler hears it, even while
// the board is disabled. Only the script's answer is returned, so without a script the result is
// false.
bool Board::OnInputEvent(const InputEvent& event)
{
    const Vector mouse = GetMousePosition();
    if (event.type == InputEventType::MouseDown)
    {
        // Set on any left press, also one outside the cells; a move drags only when something is
        // selected as well.
        if (event.button == MouseButton::Left)
            Dragging = true;
        if (Enabled)
        {
            const CellCoord c = GetCoordByPos(mouse);
            if (c == CellCoord::Invalid)
                DeselectCells();
            else if (GameMode == 0 || GameMode == 2)
                PressCell(c, mouse);
        }
    }
    else if (event.type == InputEventType::MouseUp)
    {
        // Released also while disabled: a later move must not drag without a held button.
        if (event.button == MouseButton::Left)
            Dragging = false;
        // A chain of fewer than two cells is dropped without a request. In swap mode the selection
        // outlives the release, so a second press on a neighbour can still ask for the swap.
        if (Enabled && GameMode == 2)
        {
            if (Selection.size() >= 2)
            {
                PossibleMatch match;
                match.coords.assign(Selection.begin(), Selection.end());
                RequestProceedMatch(match);
            }
            DeselectCells();
        }
    }
    else if (event.type == InputEventType::MouseMove && Enabled)
        OnMouseMove(mouse);
    Components::Script* script = GetScript();
    return script && script->CallHandlerOr(false, "OnInputEvent", event);
}

// A press with nothing selected picks a chip. With a selection, in swap mode the press asks to
// swap with the newest selected cell (refused unless the two are neighbours, so pressing the
// selected chip again or a far cell only cancels the selection); in chain mode it cancels the
// chain, since a chain grows only by dragging.
void Board::PressCell(const CellCoord& c, const Vector& mouse)
{
    if (Selection.empty())
    {
        // The cell is used without a null test, so c must name an existing cell; the caller has
        // already turned away CellCoord::Invalid.
        if (GetCellSafe(c)->HasChip())
            SelectCell(c, mouse);
        return;
    }
    if (GameMode == 0)
    {
        // A copy, because the swap asks a script hook that may change the selection.
        const CellCoord last = Selection.back();
        InterchangeCells(c.i, c.j, last.i, last.j);
    }
    DeselectCells();
}

// Adds a cell to the selection and moves the marker to it. Fails without changing anything when
// input is off or there is no such cell.
bool Board::SelectCell(const CellCoord& c, const Vector& mousePosition)
{
    if (!pipes.input.Get())
        return false;
    const CellPtr cell = GetCellSafe(c);
    if (!cell)
    {
        GetLog()->WriteError("Board \"" + GetName() + "\": no cell to select at (" + std::to_string(c.i) + ", " +
                             std::to_string(c.j) + ")");
        return false;
    }
    // Swap mode keeps at most one selected cell; in chain mode the cells pile up in the order they
    // were selected.
    if (GameMode == 0)
        DeselectCells();
    cell->OnSelect();
    Selection.push_back(c);
    // Drag measures the mouse's way from this point.
    SelectPosition = mousePosition;
    if (SelectedCellObject)
    {
        // The marker is centred on the cell: with CellSize 50, the cell (2, 3) puts it at (175,
        // 125).
        if (Components::Transform* transform = SelectedCellObject->GetTransform())
            transform->SetPosition(Vector((c.j + 0.5f) * CellSize, (c.i + 0.5f) * CellSize));
        SelectedCellObject->pipes.render.Set(true);
    }
    CallHook("OnSelectCell", c, mousePosition);
    return true;
}

// The selection is emptied before any cell or hook hears of it, so a nested call finds nothing
// left to do and returns at once.
void Board::DeselectCells()
{
    const std::vector<CellCoord> selected = Selection;
    Selection.clear();
    if (selected.empty())
        return;
    // Hidden before any hook runs: a hook that selects a cell again shows the marker.
    if (SelectedCellObject)
        SelectedCellObject->pipes.render.Set(false);
    for (const CellCoord& c : selected)
    {
        if (IsCellSelected(c))
            continue; // a hook selected it again
        if (const CellPtr cell = GetCellSafe(c))
            cell->OnDeselect();
        CallHook("OnDeselectCell");
    }
}

// The three single-cell types share one object. CH_NONE and unknown types give an empty pointer.
ObjectPtr Board::GetHighlightObject(int type) const
{
    switch (type)
    {
    case CH_REALCELL:
    case CH_POSSIBLECELL:
    case CH_POSSIBLECELLNOTEXISTS:
        return CellHighlight;
    case CH_3X3:
        return Cell3x3Highlight;
    case CH_ROW:
        return RowHighlight;
    case CH_COLUMN:
        return ColumnHighlight;
    default:
        return ObjectPtr();
    }
}

void Board::ShowHighlightAt(const Vector& globalPosition)
{
    // The local pointer keeps the object alive if a hook replaces CurrentHighlight meanwhile.
    const ObjectPtr highlight = CurrentHighlight;
    if (!highlight)
        return;
    // The alpha's hooks may remove the Transform.
    if (Components::Transform* transform = highlight->GetTransform())
        transform->SetAlpha(Alpha(1));
    if (Components::Transform* transform = highlight->GetTransform())
        transform->SetGlobalPosition(globalPosition);
}

// Hiding only sets the alpha to 0; the object stays attached and keeps its place.
void Board::HideHighlight()
{
    if (CurrentHighlight && CurrentHighlight->GetTransform())
        CurrentHighlight->GetTransform()->SetAlpha(Alpha(0));
}

// Both checks come before any change, so a refused type leaves the current highlight as it was.
// CH_NONE hides the highlight and keeps its object for later.
bool Board::SetCellHighlightType(int type)
{
    if (type < CH_NONE || type > CH_COLUMN)
    {
        GetLog()->WriteError("Board \"" + GetName() + "\": there is no highlight type " + std::to_string(type));
        return false;
    }
    const ObjectPtr highlight = GetHighlightObject(type);
    if (type != CH_NONE && !highlight)
    {
        GetLog()->WriteError("Board \"" + GetName() + "\": highlight type " + std::to_string(type) +
                             " has no highlight object");
        return false;
    }
    HideHighlight();
    HighlightType = type;
    if (type == CH_NONE)
        return true;
    // The former object is detached only while it is this board's own child.
    if (CurrentHighlight != highlight && CurrentHighlight && CurrentHighlight->GetParentPointer() == this)
        CurrentHighlight->Detach();
    CurrentHighlight = highlight;
    // Drawn with the board; never written back.
    if (CurrentHighlight->GetParentPointer() != this)
    {
        CurrentHighlight->AttachTo(shared_from_this());
        SetIgnoreOnPush(CurrentHighlight, true);
    }
    // The place found under the former type is kept; the first fitting square is looked for only
    // when there is none. If that fails too, the object is shown wherever it stands.
    if (HighlightedCoord == CellCoord::Invalid)
        HighlightedCoord = FirstHighlightPlace(type);
    if (HighlightedCoord != CellCoord::Invalid)
        ShowHighlightAt(GetPosByCoord(HighlightedCoord));
    else if (CurrentHighlight->GetTransform())
        CurrentHighlight->GetTransform()->SetAlpha(Alpha(1));
    return true;
}

CellCoord Board::FirstHighlightPlace(int type) const
{
    if (type == CH_REALCELL)
        return CellCoord::Invalid; // it waits where it last was
    for (int i = 0; i < GetRowCount(); ++i)
        for (int j = 0; j < GetColumnCount(); ++j)
        {
            const bool cell = Cells[i][j] != nullptr;
            // CH_POSSIBLECELL takes the very first square, CH_POSSIBLECELLNOTEXISTS the first
            // hole, and the other types the first existing cell.
            if (type == CH_POSSIBLECELL || (type == CH_POSSIBLECELLNOTEXISTS) != cell)
                return CellCoord(i, j);
        }
    return CellCoord::Invalid;
}

// Types 5 and 6 stand on the middle of the hovered cell's row or column.
Vector Board::GetLineHighlightPosition(const CellCoord& c) const
{
    // The span grows from the hovered cell to the outermost cells of its line, and gaps between
    // them do not matter. A row with cells from column 1 to column 6 gives the point midway
    // between those two cells.
    CellCoord first = c;
    CellCoord last = c;
    if (HighlightType == CH_ROW)
        for (int j = 0; j < GetColumnCount(); ++j)
            if (Cells[c.i][j])
            {
                first.j = std::min(first.j, j);
                last.j = std::max(last.j, j);
            }
    if (HighlightType == CH_COLUMN)
        for (int i = 0; i < GetRowCount(); ++i)
            if (Cells[i][c.j])
            {
                first.i = std::min(first.i, i);
                last.i = std::max(last.i, i);
            }
    return (GetPosByCoord(first) + GetPosByCoord(last)) / 2;
}

void Board::PlaceHighlight(const Vector& mouse, bool hoverChanged)
{
    HighlightedCoord = CellCoord::Invalid;
    if (HighlightType == CH_POSSIBLECELL || HighlightType == CH_POSSIBLECELLNOTEXISTS)
    {
        // These two types can stand where there is no cell, so they work from the square under the
        // mouse instead of from Hovered. CH_POSSIBLECELL accepts any square within the board's
        // edges, CH_POSSIBLECELLNOTEXISTS only holes.
        const CellCoord p = ScreenToBoard(mouse);
        if (IsCellInBoardEdges(p) && (HighlightType == CH_POSSIBLECELL || !IsCellExists(p)))
        {
            ShowHighlightAt(GetPosByCoord(p));
            HighlightedCoord = p;
        }
        else
            HideHighlight();
        return;
    }
    const bool followsCell = HighlightType == CH_REALCELL || HighlightType == CH_3X3 ||
                             HighlightType == CH_ROW || HighlightType == CH_COLUMN;
    // Within one cell the highlight need not move, so it is placed again only when the hovered
    // cell changes.
    if (hoverChanged && followsCell && Hovered != CellCoord::Invalid)
    {
        const bool line = HighlightType == CH_ROW || HighlightType == CH_COLUMN;
        ShowHighlightAt(line ? GetLineHighlightPosition(Hovered) : GetPosByCoord(Hovered));
        HighlightedCoord = Hovered;
    }
    // Outside the cells these two follow the mouse.
    if (Hovered == CellCoord::Invalid && (HighlightType == CH_REALCELL || HighlightType == CH_3X3))
        ShowHighlightAt(mouse);
}

// This highlight becomes a child of the hovered cell. Off the cells it is only made transparent
// and stays with its last parent.
void Board::PlaceBasicHighlight()
{
    if (!CellBasicHighlight)
        return;
    Components::Transform* transform = CellBasicHighlight->GetTransform();
    const CellPtr cell = GetCellSafe(Hovered);
    if (transform)
        transform->SetAlpha(Alpha(cell ? 1 : 0));
    if (cell && CellBasicHighlight->GetParentPointer() != cell.get())
    {
        CellBasicHighlight->AttachTo(cell);
        cell->SetIgnoreOnPush(CellBasicHighlight, true);
    }
}

// The hovered cell is brought up to date first, because the highlight steps below read Hovered.
void Board::OnMouseMove(const Vector& mouse)
{
    const CellCoord hovered = GetCoordByPos(mouse);
    const bool hoverChanged = hovered != Hovered;
    if (hoverChanged)
    {
        // A selected chip keeps its selected look.
        if (!IsCellSelected(Hovered))
            if (const CellPtr old = GetCellSafe(Hovered))
                old->OnMouseLeave();
        Hovered = hovered;
        if (const CellPtr now = GetCellSafe(Hovered))
            now->OnMouseEnter();
    }
    if (HighlightType != CH_NONE)
        PlaceHighlight(mouse, hoverChanged);
    if (Dragging && !Selection.empty())
        Drag(mouse, hovered);
    PlaceBasicHighlight();
}

// In swap mode, a long enough move swaps the selected chip with the neighbour in that direction.
// In chain mode, the hovered cell joins the chain.
void Board::Drag(const Vector& mouse, const CellCoord& hovered)
{
    if (GameMode == 0)
    {
        const Vector d = mouse - SelectPosition;
        if (!(d.GetLength() > DragThreshold)) // a NaN position gives no direction
            return;
        // The drag direction in the board's own frame: the mapping uses the global angle too.
        const float boardAngle = GetTransform() ? float(GetTransform()->GetGlobalAngle()) : 0.f;
        float angle = std::atan2(d.y, d.x) - boardAngle;
        const float quarter = float(M_PI) / 2;
        // Each sector is a quarter turn centred on an axis: 0 right, 1 down, 2 left, 3 up. On an
        // unrotated board a move of (10, -20) has an angle of about -1.11, which floors to -1 and
        // becomes 3, the cell above.
        int sector = int(std::floor((angle + quarter / 2) / quarter)) % 4;
        // The remainder of a negative number is negative in C++, and it must not index the tables
        // below.
        if (sector < 0)
            sector += 4;
        static const int di[] = {0, 1, 0, -1};
        static const int dj[] = {1, 0, -1, 0};
        const CellCoord s = Selection.back();
        const CellCoord t(s.i + di[sector], s.j + dj[sector]);
        if (IsCellExists(t))
            InterchangeCells(t.i, t.j, s.i, s.j);
        // With the selection gone, further moves of this drag do nothing, so one press gives at
        // most one swap, whether or not it was accepted.
        DeselectCells();
    }
    else if (GameMode == 2 && hovered != CellCoord::Invalid && !IsCellSelected(hovered))
    {
        const CellPtr cell = GetCellSafe(hovered);
        std::vector<CellPtr> chain;
        bool touches = false;
        for (const CellCoord& c : Selection)
        {
            chain.push_back(GetCellSafe(c));
            // Touching any cell of the chain is enough, not just the newest, but the chip must
            // match the whole chain.
            touches = touches || CellCoordsPair(c, hovered).IsOrthogonalNeighbours();
        }
        if (cell->HasChip() && touches && AllCellsMatch(cell, chain, true))
            SelectCell(hovered, mouse);
    }
}

// Nudges the chip a third of the way towards the refused cell, at a third of the speed: with
// CellSize 60 it moves by 20. A static chip stays put but still gets OnWrongMove.
void Board::PlayWrongMove(Cell& selected, const CellCoord& towards, const CellCoord& from)
{
    const boost::shared_ptr<Chip> chip = selected.GetChip();
    if (!chip)
        return;
    if (chip->GetMovementCondition() != MC_STATIC)
    {
        const Vector v((towards.j - from.j) * CellSize, (towards.i - from.i) * CellSize);
        selected.MoveChip(v / 3, VerticalVelocity / 3, true, true);
    }
    chip->OnWrongMove();
}

// The first pair of numbers is the target, the second the selected cell. Returns true only when
// the swap has started. Cells that are not neighbours, are busy or lack a movable chip are refused
// silently; a refusal by the movement rules plays the wrong move on the selected chip.
bool Board::InterchangeCells(int i1, int j1, int i2, int j2)
{
    const CellCoord target(i1, j1);
    const CellCoord selected(i2, j2);
    if (!CellCoordsPair(target, selected).IsOrthogonalNeighbours())
        return false;
    const CellPtr cell1 = GetCellSafe(target);
    const CellPtr cell2 = GetCellSafe(selected);
    if (!cell1 || !cell2 || cell1->IsBusy() || cell2->IsBusy() || !cell1->HasMovableChip() ||
        !cell2->HasMovableChip())
        return false;
    const MovementCondition m1 = cell1->GetChip()->GetMovementCondition();
    const MovementCondition m2 = cell2->GetChip()->GetMovementCondition();
    const auto fixed = [](MovementCondition m) { return m == MC_STATIC || m == MC_FALLDOWNONLY; };
    bool allowed = !fixed(m1) && !fixed(m2);
    // One MC_FREE chip is enough to swap without making a match. Otherwise the swap must complete
    // a run of three.
    if (allowed && m1 != MC_FREE && m2 != MC_FREE)
        allowed = TestPossibleInterchange(target, selected, true);
    if (!allowed)
    {
        PlayWrongMove(*cell2, target, selected);
        return false;
    }
    // Asked last, once the board's own rules agree. A missing or failing hook counts as a refusal.
    if (!AskHook("InterchangeCellsRequest", target, selected))
        return false;
    cell1->SwapChips(*cell2, Vector((j1 - j2) * CellSize, (i1 - i2) * CellSize), VerticalVelocity, true);
    const CellCoordsPair pair(target, selected);
    // SwapHistory records the swap, while the entry in PendingSwaps is taken out by PairSwapHalf
    // when both chips have arrived.
    SwapHistory.push_back(pair);
    PendingSwaps.push_back(pair);
    PlaySwapSound(*cell1);
    return true;
}

// Without the sound file or a sound device the component ends at its first update.
void Board::PlaySwapSound(Cell& cell)
{
    // Removing the former sound first leaves one component of this name, and a quick second swap
    // starts the sound anew.
    cell.RemoveComponent(SwapSoundName);
    auto* sound = cell.AddComponent<Components::Audio>(SwapSoundName);
    if (!sound)
        return;
    cell.SetIgnoreOnPush(sound, true);
    sound->SetRemoveOnFinish(true);
    // Before the file: the sound starts with it, at the player's effects volume.
    sound->SetVolumeFactorName(Options::EffectsAudioGroup);
    sound->SetFile(SwapSoundFile, false);
}

// Tries the swap without moving a chip: the lambda answers for the two cells as if they had
// changed places, and the matching test runs on that picture.
bool Board::TestPossibleInterchange(const CellCoord& target, const CellCoord& selected, bool userSwap) const
{
    const CellPtr targetCell = GetCellSafe(target);
    const CellPtr selectedCell = GetCellSafe(selected);
    if (!targetCell || !selectedCell)
        return false;
    // The cell whose chip would lie at p after the swap.
    const auto at = [&](int i, int j) {
        const CellCoord p(i, j);
        if (p == target)
            return selectedCell;
        if (p == selected)
            return targetCell;
        return GetCellSafe(p);
    };
    for (const CellCoord& x : {target, selected})
        for (int axis = 0; axis < 2; ++axis)
        {
            const int di = axis == 0 ? 1 : 0;
            const int dj = axis == 0 ? 0 : 1;
            // The three starts cover each run of three that contains x. For x in column 4, along
            // the row, these are columns 2 to 4, 3 to 5 and 4 to 6.
            for (int start = -2; start <= 0; ++start)
            {
                const int i = x.i + start * di;
                const int j = x.j + start * dj;
                if (AreThreeCellsMatching(userSwap, at(i, j), at(i + di, j + dj), at(i + 2 * di, j + 2 * dj)))
                    return true;
            }
        }
    return false;
}

void Board::OnChipMoveFinish(const CellCoord& c, bool userMove)
{
    // This comes before the fall test, which may carry the chip out of the cell before it has
    // heard that its slide ended.
    if (userMove)
        PairSwapHalf(c);
    TestChipFallDownPossibility(c, userMove);
    CallHook("OnChipMoveFinish", c);
}

// The newest swap that holds c: its first chip to arrive is remembered, the second completes it.
// Each of the two chips hears that the player's move brought it to rest, with its own cell first.
void Board::PairSwapHalf(const CellCoord& c)
{
    auto pending = std::find_if(PendingSwaps.rbegin(), PendingSwaps.rend(),
                                [&](const CellCoordsPair& p) { return p.coord1 == c || p.coord2 == c; });
    if (pending == PendingSwaps.rend())
        return;
    // Copied, because the erase below invalidates the iterator it was read through.
    const CellCoordsPair pair = *pending;
    const CellCoord other = pair.coord1 == c ? pair.coord2 : pair.coord1;
    auto half = std::find(ArrivedSwapHalves.begin(), ArrivedSwapHalves.end(), pair);
    if (half == ArrivedSwapHalves.end())
        ArrivedSwapHalves.push_back(pair);
    else
    {
        ArrivedSwapHalves.erase(half);
        // The base of a reverse iterator points one element past the one it stands for, so it is
        // advanced by one first to erase the right entry.
        PendingSwaps.erase(std::next(pending).base());
        SettlingSwaps.push_back(pair);
    }
    if (const CellPtr cell = GetCellSafe(c); cell && cell->HasChip())
        cell->GetChip()->OnUserSlideFinish(c.i, c.j, other.i, other.j);
}

} // namespace Match3
} // namespace Kavo
