/*
 * Builds a match-3 grid from its model and keeps its geometry, delayed calls and enabled state.
 * Construction reads the model once: board-wide keys, then cells, then highlights and the input
 * component. A loaded cell goes through CreateCell, which builds and fills it, and then AddCell,
 * which puts it in the grid, wires its handlers to the board and updates the counters. The
 * constructor ends by scheduling the show, after which matches (in game mode 0) and falls are
 * tested. Handlers given to cells and input hold the board weakly and lock it before touching it.
 */
#include "Kavo/Gameplays/Match3/Board.h"

#include "Kavo/Gameplays/Match3/BoardHooks.h"
#include "Kavo/Gameplays/Match3/CellsLocker.h"
#include "Kavo/application/Application.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/LuaCall.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/Mouse.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/Model.h"

#include <cmath>

namespace Kavo
{
namespace Match3
{

namespace
{

// Without an application the button counts as released.
bool LeftButtonHeld()
{
    Application* application = GetApplication();
    return application && application->GetMouse().IsLeftButtonPressed();
}

// Rotate works in place, so the vector is taken by value and the caller's stays as it was.
Vector Rotated(Vector v, float angle)
{
    return v.Rotate(angle);
}

// The screen in scene units (twice render units): the design size, or the area the viewport shows
// (Fill in full screen widens it); nothing without a render system.
bool GetScreenSize(Vector& size, bool shownArea)
{
    const RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem)
        return false;
    const IntegerVector& design = shownArea ? renderSystem->GetCurrentDesignSize() : renderSystem->GetDesignSize();
    // A design size of 512 x 384 gives 1024 x 768 scene units.
    size = Vector(design.x * 2.0f, design.y * 2.0f);
    return true;
}

} // namespace

Board::Board(const std::string& modelPath) : Object(modelPath)
{
    // The drag flag starts from the button's present state, as a press may have begun before the
    // board existed.
    Dragging = LeftButtonHeld();
    Borders.Load(GetModel());
    if (CellsLocker* locker = AddComponent<CellsLocker>("CellsLocker", Cells))
    {
        SetIgnoreOnPush(locker, true);
        // Kept as a weak pointer because a script may remove the component; GetLocker then answers
        // null.
        Locker = locker->LockSelf();
    }
    // Inside a constructor this virtual call resolves to Board's own version. The base part is
    // skipped, as the Object constructor was already given the model path.
    PullDataFrom(GetModel(), false);
    // Scheduled once the show time is known.
    Show();
}

// Cells are shared and may outlive the board, so the jobs still in them are unlocked here rather
// than staying locked with no board left.
Board::~Board()
{
    for (const auto& row : Cells)
        for (const CellPtr& cell : row)
            if (cell)
                for (CellJob* job : cell->GetJobs())
                    job->SetLocked(false);
}

// Works once per board: a second call reports an error, returns false and changes nothing.
bool Board::PullDataFrom(Model& model, bool withBase)
{
    if (Loaded)
    {
        // Reloading a live board would drop its locker and input and build every cell again.
        GetLog()->WriteError("Board \"" + GetName() + "\" is loaded once; its model is not read again");
        return false;
    }
    // Set before anything is read, so a nested call made during loading is refused too.
    Loaded = true;
    if (withBase)
        Object::PullDataFrom(model, withBase);
    // The keys come first because building cells depends on them: CreateCell uses CellBackground,
    // ChipsForRandom and FillWithRandomChipsOnStart, and AddCell places cells by CellSize.
    LoadBoardKeys(model);
    LoadCells(model);
    LoadMarkers(model);
    return true;
}

void Board::LoadBoardKeys(Model& model)
{
    CellBlowType = model.GetConstValue("CellBlowType").GetInt();
    CellItemFallDelayType = model.GetInheritedInt("CellItemFallDelayType", 0);
    GameMode = model.GetInheritedInt("GameMode", 0);
    ChipsForRandom = model.GetConstValue("ChipsForRandom").GetArray();
    ShowTime = model.GetConstValue("ShowTime").GetFloat();
    HideTime = model.GetConstValue("HideTime").GetFloat();
    OrthogonalVelocity = model.GetConstValue("OrthogonalVelocity").GetFloat();
    VerticalVelocity = OrthogonalVelocity;
    const double v = OrthogonalVelocity;
    // A diagonal step is sqrt(2) times as long as a straight one, so this speed makes both last
    // equally long: 100 gives about 141.4. The square is computed in double, where no finite float
    // overflows.
    DiagonalVelocity = float(std::sqrt(2.0 * v * v));
    CellSize = model.GetConstValue("CellSize").GetFloat();
    CellBackground = model.GetConstValue("CellBackground").GetString();
    CellMatchDelay = model.GetConstValue("CellMatchDelay").GetFloat();
    FillWithRandomChipsOnStart = model.GetInheritedBool("FillWithRandomChipsOnStart", true);
}

// A model without "Cells" leaves the grid empty. A bad element costs only itself: it is reported
// and the rest still load.
void Board::LoadCells(Model& model)
{
    if (!model.Has("Cells"))
        return;
    const DataStorage::DataList elements = model.GetConstValue("Cells").GetDataArray();
    int index = 0;
    for (const auto& element : elements)
    {
        const DataStorage& record = element;
        if (!record.Has("I") || !record.Has("J"))
            GetLog()->WriteError("Board \"" + GetName() + "\": \"Cells\" element " + std::to_string(index) +
                                 " has no \"I\" or \"J\"; it is left out");
        else
            CreateCell(record, record.GetInt("I"), record.GetInt("J"));
        // Counts skipped elements too, so the number in an error is the element's place in the
        // list, from 0.
        ++index;
    }
}

void Board::LoadMarkers(Model& model)
{
    const DataStorage& data = model.GetDataHolding("SelectedCell");
    SelectedCellObject = data.CreateObjectFromValue<Object>("SelectedCell");
    if (SelectedCellObject)
    {
        // Attached to the board at once but not rendered; the other highlights are only created
        // here, not attached.
        SelectedCellObject->AttachTo(shared_from_this());
        SetIgnoreOnPush(SelectedCellObject, true);
        SelectedCellObject->pipes.render.Set(false);
    }
    CellHighlight = model.GetDataHolding("CellHighlight").CreateObjectFromValue<Object>("CellHighlight");
    Cell3x3Highlight =
        model.GetDataHolding("Cell3x3Highlight").CreateObjectFromValue<Object>("Cell3x3Highlight");
    CellBasicHighlight =
        model.GetDataHolding("CellBasicHighlight").CreateObjectFromValue<Object>("CellBasicHighlight");
    // The row and column highlights are optional: without them types 5 and 6 are refused.
    if (model.Has("RowHighlight"))
        RowHighlight = model.GetDataHolding("RowHighlight").CreateObjectFromValue<Object>("RowHighlight");
    if (model.Has("ColumnHighlight"))
        ColumnHighlight = model.GetDataHolding("ColumnHighlight").CreateObjectFromValue<Object>("ColumnHighlight");
    CurrentHighlight = CellHighlight;
    // Absent highlights are null and skipped. CellBasicHighlight is not in this list and keeps the
    // alpha of its own model.
    for (const ObjectPtr& highlight : {CellHighlight, Cell3x3Highlight, RowHighlight, ColumnHighlight})
        if (highlight && highlight->GetTransform())
            highlight->GetTransform()->SetAlpha(Alpha(0));
    SetCellHighlightType(CH_NONE);
    HighlightedCoord = CellCoord::Invalid;
    Hovered = CellCoord::Invalid;
    auto* input = AddComponent<Components::CustomInput>();
    if (input)
    {
        SetIgnoreOnPush(input, true);
        boost::weak_ptr<Object> weakSelf = shared_from_this();
        // The lock keeps the board alive for the whole event and drops events that come after its
        // end. OnInputEvent stands first in the "or", so the board sees an event even when it is
        // already marked handled, and that mark is not cleared.
        input->OnEvent = [this, weakSelf](const InputEvent& event, bool& handled) {
            if (ObjectPtr self = weakSelf.lock())
                handled = OnInputEvent(event) || handled;
        };
    }
}

// Looks the hook up on the board's script; a missing script and a missing handler are reported the
// same way, and the caller must be ready for null.
Components::Script* Board::FindRequiredHook(const std::string& name) const
{
    Components::Script* script = GetScript();
    if (script && script->HasHandler(name))
        return script;
    const std::string message = "Board \"" + GetName() + "\": the level script has no hook \"" + name + "\"";
    ScriptManager* host = ScriptManager::GetInstance();
    lua_State* L = host->GetLuaState();
    // The message goes on top of the Lua stack, where an error value would be, before the host is
    // told; the pop after the call takes it off.
    lua_pushlstring(L, message.data(), message.size());
    host->OnRunTimeError();
    lua_pop(L, 1);
    return nullptr;
}

void Board::PushData(bool withChildren, bool ignoreChanges)
{
    Object::PushData(withChildren, ignoreChanges);
}

// Overrides the inherited saving with nothing, so a call has no effect.
void Board::Save(bool) const {}

// Holes count, since the whole rectangle is measured, and rotation is ignored. With 8 rows, 9
// columns, a cell size of 80 and a scale of 0.5 the result is 360 x 320.
Vector Board::GetBoardSize() const
{
    if (Cells.empty())
        return Vector();
    Vector size(GetColumnCount() * CellSize, GetRowCount() * CellSize);
    if (Components::Transform* transform = GetTransform())
        size *= transform->GetGlobalScale().GetVector();
    return size;
}

void Board::OnComponentRemoved(Components::IComponent& component)
{
    // An expired pointer gives null, which no component's address equals. Locker was taken from a
    // CellsLocker, so a matching address also makes the cast below valid.
    if (IsDestroying() || &component != Locker.lock().get())
        return;
    static_cast<CellsLocker&>(component).Stop();
}

CellsLocker* Board::GetLocker() const
{
    const boost::shared_ptr<Components::IComponent> locker = Locker.lock();
    // Someone else may still hold a locker that was detached, so being alive is not enough. The
    // raw pointer returned owns nothing.
    return locker && locker->IsAttached() ? static_cast<CellsLocker*>(locker.get()) : nullptr;
}

CellPtr Board::GetCellSafe(int i, int j) const
{
    return IsCellInBoardEdges(i, j) ? Cells[i][j] : CellPtr();
}

// GetColumnCount reads the first row only; the answer holds for the other rows because Resize
// gives them all the same width.
bool Board::IsCellInBoardEdges(int i, int j) const
{
    return i >= 0 && j >= 0 && i < GetRowCount() && j < GetColumnCount();
}

bool Board::IsCellExists(int i, int j) const
{
    // The edge test must come first: it keeps the indexing inside the grid.
    return IsCellInBoardEdges(i, j) && Cells[i][j] != nullptr;
}

bool Board::IsCellSelected(const CellCoord& c) const
{
    return std::find(Selection.begin(), Selection.end(), c) != Selection.end();
}

// Gives the centre of the grid square, whether or not a cell is there. With a cell size of 80, row
// 2 and column 3 give the local point (280, 200), which is then scaled, rotated and moved by the
// board's transform.
Vector Board::GetPosByCoord(const CellCoord& c) const
{
    Components::Transform* transform = GetTransform();
    Vector local((c.j + 0.5f) * CellSize, (c.i + 0.5f) * CellSize);
    if (!transform)
        return local;
    local *= transform->GetGlobalScale().GetVector();
    return transform->GetGlobalPosition() + Rotated(local, transform->GetGlobalAngle());
}

// Finds the grid square under a point. The answer may still be a hole or lie past the last row or
// column; GetCoordByPos filters those out. On an unmoved, unscaled board with a cell size of 80,
// the point (250, 170) gives row 2, column 3.
CellCoord Board::ScreenToBoard(const Vector& v) const
{
    Components::Transform* transform = GetTransform();
    Vector q = v;
    if (transform)
    {
        const Vector scale = transform->GetGlobalScale().GetVector();
        // A board scaled to nothing covers no point, and the division below needs non-zero
        // factors.
        if (scale.x == 0 || scale.y == 0)
            return CellCoord::Invalid;
        q = Rotated((v - transform->GetGlobalPosition()) / scale, -float(transform->GetGlobalAngle()));
    }
    // Signs are tested on the real value, as int() alone truncates toward zero and would turn -0.4
    // into row 0. The size test keeps the divisions below from dividing by zero.
    if (q.x < 0 || q.y < 0 || CellSize <= 0)
        return CellCoord::Invalid;
    // No cell lies beyond MaxSide: anything further (a tiny cell size, a far or NaN point) is none.
    const double row = double(q.y) / CellSize;
    const double column = double(q.x) / CellSize;
    if (!IsIntInRange(row, 0, MaxSide) || !IsIntInRange(column, 0, MaxSide))
        return CellCoord::Invalid;
    return CellCoord(int(row), int(column));
}

CellCoord Board::GetCoordByPos(const Vector& v) const
{
    const CellCoord c = ScreenToBoard(v);
    return IsCellExists(c) ? c : CellCoord::Invalid;
}

// Builds the cell, holds it in the grid just long enough to give it a chip, then takes it out and
// lets AddCell do the real join. A refused place returns null before the grid is touched.
CellPtr Board::CreateCell(const DataStorage& record, int i, int j)
{
    const std::string place = "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
    if (i < 0 || j < 0)
    {
        GetLog()->WriteError("Board \"" + GetName() + "\": the cell at " + place +
                             " has a negative place; it is left out");
        return nullptr;
    }
    if (i >= MaxSide || j >= MaxSide)
    {
        GetLog()->WriteError("Board \"" + GetName() + "\" (model \"" + GetModel().GetPath() + "\"): the cell at " +
                             place + " lies beyond the largest board; \"I\" and \"J\" go up to " +
                             std::to_string(MaxSide - 1) + "; it is left out");
        return nullptr;
    }
    if (IsCellExists(i, j))
    {
        GetLog()->WriteError("Board \"" + GetName() + "\": a second cell at " + place + "; it is left out");
        return nullptr;
    }
    // Makes Cells[i][j] valid for the steps below. If the cell then cannot be built, the grid
    // keeps its new size with a hole here.
    Resize(i + 1, j + 1);
    boost::weak_ptr<Object> weakSelf = shared_from_this();
    // The fill runs while the cell is built, before the grid holds it: remember the request.
    Cell::Handler fill = [this, weakSelf, i, j] {
        const ObjectPtr self = weakSelf.lock();
        if (!self)
            return;
        if (GetCellSafe(i, j))
            SetRandomChip(CellCoord(i, j));
        else
            FillRequestedWhileBuilding = true;
    };
    Cell::NameGenerator names = [this, weakSelf] {
        const ObjectPtr self = weakSelf.lock();
        return self ? GetRandomChipName() : std::string();
    };
    // The flag is shared by all cells, so it is cleared before each build.
    FillRequestedWhileBuilding = false;
    CellPtr cell = CreateObject<Cell>(record, CellBackground, names, fill);
    if (!cell)
        return nullptr;
    // A provisional entry: SetRandomChip is given only a coordinate, so the cell has to be in the
    // grid by then.
    Cells[i][j] = cell;
    cell->AttachTo(shared_from_this());
    SetIgnoreOnPush(cell, true);
    if (!cell->GetTransform())
        cell->AddComponent<Components::Transform>();
    // Carries out the fill that was asked for during construction, now that the coordinate leads
    // to the cell.
    if (FillRequestedWhileBuilding)
    {
        FillRequestedWhileBuilding = false;
        SetRandomChip(CellCoord(i, j));
    }
    // A cell that came with a chip or a stone, or was just filled above, is left alone.
    if (!cell->HasChip() && !cell->HasStone() && FillWithRandomChipsOnStart && !ChipsForRandom.empty())
        SetRandomChip(CellCoord(i, j));
    // AddCell refuses a taken place, so an entry left here would make it reject this very cell.
    Cells[i][j].reset(); // AddCell joins it
    AddCell(cell, i, j);
    return cell;
}

// Each assignment replaces the handlers the cell had. The coordinate is captured by value, so a
// cell put at another place must be bound again.
void Board::BindCell(Cell& cell, int i, int j)
{
    const CellCoord c(i, j);
    boost::weak_ptr<Object> weakSelf = shared_from_this();
    // The board is held while a handler runs: the hooks it calls may let the board go.
    auto guard = [weakSelf](auto function) {
        return [weakSelf, function](auto... args) {
            if (const ObjectPtr self = weakSelf.lock())
                function(args...);
        };
    };
    cell.OnJobsStartHandlers = {guard([this, c] { CallHook("OnCellJobsStart", c); })};
    cell.OnJobsFinishHandlers = {guard([this, c](bool user) { OnCellJobsFinish(c, user); })};
    cell.OnNewChipHandlers = {guard([this, c](bool user) { OnCellNewChip(c, user); })};
    cell.OnFreeHandlers = {guard([this, c] { OnCellFree(c); })};
    cell.OnMatchHandlers = {guard([this, c] { OnCellMatch(c); })};
    cell.OnChipMoveFinishHandlers = {guard([this, c](bool user) { OnChipMoveFinish(c, user); })};
    cell.OnChipFallDownHandlers = {guard([this, c] { CallHook("OnChipFallDown", c); })};
    // BackCount follows the backs present now, while BacksAdded is not lowered by a removal: three
    // added and one removed leave 2 and 3. Stones are counted the same way.
    cell.onBackAdded = guard([this] {
        ++BackCount;
        ++BacksAdded;
    });
    cell.onBackRemoved = guard([this] { --BackCount; });
    cell.onStoneAdded = guard([this] {
        ++StoneCount;
        ++StonesAdded;
    });
    cell.onStoneRemoved = guard([this] { --StoneCount; });
}

bool Board::AddCell(const CellPtr& cell, int i, int j)
{
    if (!cell || i < 0 || j < 0 || i >= MaxSide || j >= MaxSide || IsCellExists(i, j))
    {
        GetLog()->WriteError("Board \"" + GetName() + "\": no cell can join at (" + std::to_string(i) + ", " +
                             std::to_string(j) + ")");
        return false;
    }
    // Resize calls the script's OnResize hook each time, so it is skipped when the place is
    // already inside, as it is for CreateCell.
    if (!IsCellInBoardEdges(i, j))
        Resize(i + 1, j + 1);
    Cells[i][j] = cell;
    NonEmptyCellsStale = true; // before any hook can read the list
    cell->SetName(Cell::PlaceName(i, j));
    BindCell(*cell, i, j);
    // The handlers bound above hear only later changes, so a back or stone the cell already has is
    // counted here.
    if (cell->HasBack())
    {
        ++BackCount;
        ++BacksAdded;
    }
    if (cell->HasStone())
    {
        ++StoneCount;
        ++StonesAdded;
    }
    if (!cell->GetTransform())
        cell->AddComponent<Components::Transform>();
    // The centre of the square in the board's own units, before its scale and angle.
    if (Components::Transform* transform = cell->GetTransform())
        transform->SetPosition(Vector((j + 0.5f) * CellSize, (i + 0.5f) * CellSize));
    if (cell->GetParentPointer() != this)
        cell->AttachTo(shared_from_this());
    RebuildBorderAroundCell(i, j);
    // A chip already in the cell arrived before BindCell ran, so its arrival is passed on by hand.
    if (cell->HasChip())
        OnCellNewChip(CellCoord(i, j), false);
    // Called last, so the script meets a cell that is placed, bound, counted and bordered.
    CallHook("OnAddCell", cell, i, j);
    return true;
}

// The grid only grows, yet the hook runs on every call and gets the requested numbers: Resize(3,
// 4) on an 8 x 9 grid leaves it as it is and reports 3 and 4.
void Board::Resize(int rows, int columns)
{
    // Every row has the grid's width: the rows are walked only when the grid grows.
    if (rows > GetRowCount() || columns > GetColumnCount())
    {
        if (rows > GetRowCount())
            Cells.resize(std::size_t(rows));
        // Taking the larger width keeps the rows equal: Resize(6, 3) on a 5 x 4 grid gives the new
        // sixth row 4 columns.
        const std::size_t width = std::size_t(std::max(columns, GetColumnCount()));
        for (auto& row : Cells)
            if (row.size() < width)
                row.resize(width);
    }
    CallHook("OnResize", rows, columns);
}

// The reference leads into a cache that the next refresh rewrites; copy the list before running
// code that may add cells, as SetEnabled does.
const std::vector<CellPtr>& Board::GetNonEmptyCells() const
{
    RefreshNonEmptyCells();
    return NonEmptyCells;
}

const std::vector<CellCoord>& Board::GetNonEmptyCellCoords() const
{
    RefreshNonEmptyCells();
    return NonEmptyCellCoords;
}

// Fills both lists in one walk, so the same index in each means the same cell. The members are
// mutable because const getters trigger the refresh.
void Board::RefreshNonEmptyCells() const
{
    if (!NonEmptyCellsStale)
        return;
    NonEmptyCellsStale = false;
    NonEmptyCells.clear();
    NonEmptyCellCoords.clear();
    for (int i = 0; i < GetRowCount(); ++i)
        for (int j = 0; j < GetColumnCount(); ++j)
            if (Cells[i][j])
            {
                NonEmptyCells.push_back(Cells[i][j]);
                NonEmptyCellCoords.emplace_back(i, j);
            }
}

void Board::Show()
{
    AddDelayedCall(ShowTime, [this] { EndShow(); }, "Show");
}

void Board::EndShow()
{
    if (Shown)
        return; // a zero first step must not run the show twice
    // Set before the tests below, so whatever they call already finds the board shown.
    Shown = true;
    RebuildBorder();
    if (GameMode == 0)
        TestAllCellsForMatches();
    TestChipsFallDownPossibility();
}

// The first call named "Show" becomes the action "Show0", the next one "Show1". The result may be
// null when no action could be added.
Components::Action* Board::AddDelayedCall(float delay, const Function& function, const std::string& name)
{
    // Numbered on from the last call of that name: a cascade keeps many calls of one name pending,
    // and searching from 0 each time would cost a look-up per pending call.
    unsigned& next = DelayedCallNumbers[name];
    std::string actionName = name + std::to_string(next++);
    // Numbers are kept per name, but joined names can still collide: "Fall" with 10 and "Fall1"
    // with 0 both give "Fall10".
    while (HasComponent(actionName))
        actionName = name + std::to_string(next++);
    // Actions belong to the board: the function never outlives it.
    Components::Action* action = Components::AddAction(*this, actionName, actionName, function, delay);
    if (action)
        SetIgnoreOnPush(action, true);
    return action;
}

bool Board::IsOnScreen(const ObjectPtr& object) const
{
    Vector shown;
    if (!object || !GetScreenSize(shown, true))
        return false;
    Components::Transform* transform = object->GetTransform();
    const Vector position = transform ? transform->GetGlobalPosition() : Vector();
    Vector extent = GetSizeWithChildren(object);
    if (transform)
    {
        extent.Rotate(transform->GetGlobalAngle());
        // Rotation can turn a side negative: a quarter turn makes 100 x 40 into sides of 40 and
        // 100, one with a minus sign. The margins below need plain lengths.
        extent = Vector(std::fabs(extent.x), std::fabs(extent.y)) * transform->GetGlobalScale().GetVector();
    }
    // The object's full size is allowed as a margin on each side: with 1000 units shown and a
    // width of 100, x may run from -100 to 1100.
    return -extent.x <= position.x && position.x <= shown.x + extent.x && -extent.y <= position.y &&
           position.y <= shown.y + extent.y;
}

void Board::MoveToScreenCenter()
{
    Components::Transform* transform = GetTransform();
    Vector screen;
    if (!transform || !GetScreenSize(screen, false))
        return;
    // Board positions are scene units, as this screen size is.
    Vector half(GetColumnCount() * CellSize, GetRowCount() * CellSize);
    half.Rotate(transform->GetGlobalAngle());
    half = half * transform->GetGlobalScale().GetVector() / 2;
    // Shifts by the gap between the two centres: on a 1000 x 800 screen, an unscaled board at (0,
    // 0) with 5 columns and 4 rows of size 100 has its centre at (250, 200) and moves by (250,
    // 200).
    transform->SetPositionBy(screen / 2 - (transform->GetGlobalPosition() + half));
}

void Board::NotifyStateChanged()
{
    // The walk is over a copy, so a handler may add or remove handlers; such a change counts from
    // the next notification.
    const auto handlers = StateChangedHandlers;
    for (const Function& handler : handlers)
        if (handler)
            handler();
}

void Board::SetEnabled(bool value)
{
    const bool changes = Enabled != value;
    if (changes)
    {
        // A disabled board forgets the hovered cell, so GetCellUnderMouse gives null.
        if (!value)
            Hovered = CellCoord::Invalid;
        // Stored before any switch is set, so callbacks read the new value and a nested call can
        // tell whether it changes anything.
        Enabled = value;
    }
    // The switches' callbacks may run scripts that rebuild the list (the walk is over a copy) or
    // set the board again: that call has set every cell, and this one stops.
    pipes.input.Set(value);
    if (!changes)
        return;
    const std::vector<CellPtr> cells = GetNonEmptyCells();
    for (const CellPtr& cell : cells)
    {
        if (Enabled != value)
            return;
        cell->pipes.input.Set(value);
    }
}

} // namespace Match3
} // namespace Kavo
