/*
 * Keeps a table of child cells in step across three vectors: the columns of cells, their widths
 * and the row heights. Every structural change shifts the cells behind it, binds them to their new
 * coordinates and then updates the widths or heights. A cell's size callback leads through
 * OnCellResized to OnCellChanged, which settles the row first and the column second. Loops that
 * touch cells run inside a Walk, so size changes raised meanwhile are queued and laid out when the
 * outermost Walk ends. Changes to rows and columns are refused until then, so a method that needs
 * Resize must close its own Walk first.
 */
#include "Kavo/object/ObjectGrid.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/Model.h"

#include <algorithm>
#include <unordered_map>

namespace Kavo
{

// One walk over the cells: the grid holds itself, and the outermost walk lays out the cells whose
// size changed while it ran.
class ObjectGrid::Walk
{
public:
    explicit Walk(ObjectGrid& grid) : grid(grid), self(grid.LockSelf()) { ++grid.walks; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk()
    {
        // The count drops before the layout, because OnCellChanged would put the cells back in the
        // queue while it is above zero. The self member is destroyed after this body, so the grid
        // stays alive throughout the layout even if a hook lets go of its last other owner.
        if (--grid.walks == 0)
            grid.LayOutWaitingCells();
    }

private:
    ObjectGrid& grid;
    ObjectPtr self;
};

ObjectGrid::ObjectGrid() : ObjectGrid(1, 1, Vector()) {}

ObjectGrid::ObjectGrid(const Vector& defaultCellSize) : ObjectGrid(1, 1, defaultCellSize) {}

ObjectGrid::ObjectGrid(const std::string& modelPath) : Object(modelPath)
{
    // The base constructor has already taken the model path, so only the grid keys are read here.
    // Called from a constructor, this resolves to the grid's own version even for a derived class.
    PullDataFrom(GetModel(), false);
}

ObjectGrid::ObjectGrid(std::uint32_t columnCount, std::uint32_t rowCount, const Vector& defaultCellSize)
    : defaultCellSize(defaultCellSize)
{
    Init(columnCount, rowCount);
}

// The defaults are read before Init because MakeCell copies the size, the justification and the
// auto-size flag into each cell it creates. The result tells whether the model was loaded, not
// whether its counts were accepted.
bool ObjectGrid::PullDataFrom(Model& model, bool withObjectPart)
{
    bool loaded = model.IsNotDefault();
    if (withObjectPart)
        loaded = Object::PullDataFrom(model, withObjectPart);
    defaultCellSize = Vector(model.GetInheritedFloat("DefaultCellSizeX", 0), model.GetInheritedFloat("DefaultCellSizeY", 0));
    defaultHorisontalJustify = EHorisontalJustify(model.GetInheritedInt("DefaultHorisontalJustify", 0));
    defaultVerticalJustify = EVerticalJustify(model.GetInheritedInt("DefaultVerticalJustify", 0));
    autoResize = model.GetInheritedBool("AutoResize", true);
    cellsAutoSize = model.GetInheritedBool("CellsAutoSize", true);
    // Negative counts are raised to 0 before the cast, since -1 would otherwise turn into
    // 4294967295. A count of 0 still gives one row or column, because Init starts from a single
    // cell and Resize only grows.
    std::uint32_t columnCount = std::uint32_t(std::max(model.GetInheritedInt("ColumnsCount", 1), 0));
    std::uint32_t rowCount = std::uint32_t(std::max(model.GetInheritedInt("RowsCount", 1), 0));
    if (!FitsCells(columnCount, rowCount))
    {
        GetLog()->WriteError("ObjectGrid of model \"" + model.GetPath() + "\": \"ColumnsCount\" " +
                             std::to_string(columnCount) + " times \"RowsCount\" " + std::to_string(rowCount) +
                             " is more than " + std::to_string(MaxCells) + " cells; the grid has one");
        columnCount = rowCount = 1;
    }
    Init(columnCount, rowCount);
    // Init puts the hot point back to zero, so it has to be set after the cells exist; SetHot then
    // shifts them all.
    SetHot(Vector(model.GetInheritedFloat("HotX", 0), model.GetInheritedFloat("HotY", 0)));
    return loaded;
}

void ObjectGrid::PushData(bool withChildren, bool ignoreChanges)
{
    (void)ignoreChanges;
    Object::PushData(withChildren, false);
    Model& model = GetModel();
    // The default model is left untouched: the grid keys are written only to a model of the grid's
    // own.
    if (&model == &Model::GetDefaultModel())
        return;
    // The last argument of each call equals the fallback PullDataFrom uses for the same key, so
    // the two lists have to change together.
    const auto write = [&model](const char* key, auto value, auto defaultValue)
    { model.GetDataHolding(key).Set(key, value, defaultValue); };
    write("DefaultCellSizeX", defaultCellSize.x, 0.0f);
    write("DefaultCellSizeY", defaultCellSize.y, 0.0f);
    write("DefaultHorisontalJustify", int(defaultHorisontalJustify), 0);
    write("DefaultVerticalJustify", int(defaultVerticalJustify), 0);
    write("AutoResize", autoResize, true);
    write("CellsAutoSize", cellsAutoSize, true);
    write("ColumnsCount", int(GetColumnsCount()), 1);
    write("RowsCount", int(GetRowsCount()), 1);
    write("HotX", hotPoint.x, 0.0f);
    write("HotY", hotPoint.y, 0.0f);
}

Vector ObjectGrid::GetSize() const
{
    return Vector(SumOfWidths(GetColumnsCount()), SumOfHeights(std::uint32_t(rowHeights.size())));
}

// Gives the left edge of the column at index count, before the hot point is taken off: with widths
// 30, 20 and 10, a count of 2 gives 50. A count past the end gives the full width.
float ObjectGrid::SumOfWidths(std::uint32_t count) const
{
    float sum = 0;
    for (std::uint32_t c = 0; c < count && c < columnWidths.size(); ++c)
        sum += columnWidths[c];
    return sum;
}

float ObjectGrid::SumOfHeights(std::uint32_t count) const
{
    float sum = 0;
    for (std::uint32_t r = 0; r < count && r < rowHeights.size(); ++r)
        sum += rowHeights[r];
    return sum;
}

// Writes an error row when it refuses, so callers test it only after finding that there is
// something to change.
bool ObjectGrid::CanChangeTable(const char* operation) const
{
    if (walks == 0 && !IsDestroying())
        return true;
    GetLog()->WriteError(std::string("ObjectGrid \"") + GetName() + "\": " + operation + " is refused while the grid " +
                         (IsDestroying() ? "is being destroyed" : "is laying out its cells"));
    return false;
}

void ObjectGrid::Init(std::uint32_t columnCount, std::uint32_t rowCount)
{
    if (!CanChangeTable("Init"))
        return;
    // Init can run again on the same grid, so the Transform is added only when there is none.
    if (!GetTransform())
        AddComponent<Components::Transform>("Transform");
    {
        Walk walk(*this);
        // A grid loaded again starts afresh: the cells it had leave it.
        const std::vector<Column> previous = std::move(columns);
        // The table is emptied before the old cells are dropped, so hooks run by their detaching
        // find no cell that is on its way out. The local vector keeps those cells alive until each
        // has been detached.
        columns.clear();
        columnWidths.clear();
        rowHeights.clear();
        for (const Column& column : previous)
            for (const ObjectGridCellPtr& cell : column)
                DropCell(*cell);
        hotPoint = Vector();
        ObjectGridCellPtr first = MakeCell(GridCoord{0, 0}, defaultCellSize, Vector(), cellsAutoSize);
        columns.assign(1, Column{first});
        columnWidths.assign(1, defaultCellSize.x);
        rowHeights.assign(1, defaultCellSize.y);
    }
    // Outside the block on purpose: while the Walk lives, SetRowsCount and SetColumnsCount would
    // refuse to grow.
    Resize(columnCount, rowCount);
}

// Takes the position in table coordinates and subtracts the hot point: at 30 with a hot point of
// 10 the cell sits at 20. The size callback is bound last, so sizing the new cell does not call
// back into the grid.
ObjectGridCellPtr ObjectGrid::MakeCell(GridCoord coord, const Vector& size, const Vector& layoutPosition,
                                       bool autoSize)
{
    ObjectGridCellPtr cell = CreateObject<ObjectGridCell>();
    cell->AttachTo(LockSelf());
    cell->SetSize(size, false);
    cell->SetAutoSize(autoSize);
    cell->SetHorisontalJustify(defaultHorisontalJustify);
    cell->SetVerticalJustify(defaultVerticalJustify);
    // A hook may have removed the cell's Transform: such a cell stays where its parent is.
    if (Components::Transform* transform = cell->GetTransform())
        transform->SetPosition(layoutPosition - hotPoint);
    BindCell(*cell, coord);
    return cell;
}

// The callback captures the coordinate by value, so a cell must be bound again whenever its index
// changes; the old callback is cleared first or it would report the former place. The pointers are
// weak because the grid owns its cells and the cells own their callbacks: a strong one would form
// a cycle and keep both alive.
void ObjectGrid::BindCell(ObjectGridCell& cell, GridCoord coord)
{
    const boost::weak_ptr<Object> grid = boost::weak_ptr<Object>(LockSelf());
    const boost::weak_ptr<Object> weakCell = boost::weak_ptr<Object>(cell.LockSelf());
    cell.ClearSizeCallbacks();
    cell.AddSizeCallback(
        [grid, weakCell, coord]()
        {
            const ObjectPtr owner = grid.lock();
            const ObjectPtr resized = weakCell.lock();
            if (owner && resized)
                static_cast<ObjectGrid&>(*owner).OnCellResized(coord, boost::static_pointer_cast<ObjectGridCell>(resized));
        });
}

// A cell that leaves the grid can no longer reach it.
void ObjectGrid::DropCell(ObjectGridCell& cell)
{
    // Cleared before detaching, so a size change caused by the detaching does not reach the grid.
    cell.ClearSizeCallbacks();
    cell.Detach();
}

void ObjectGrid::MoveCell(ObjectGridCell& cell, const Vector& delta)
{
    if (Components::Transform* transform = cell.GetTransform())
        transform->SetPositionBy(delta);
}

// Each step is checked against the current count of the other side, so one can succeed and the
// other be refused. From 1 x 1, asking for 300 x 300 adds the rows, then refuses the columns
// because 90000 cells exceed the limit, leaving one column of 300 rows.
void ObjectGrid::Resize(std::uint32_t columnCount, std::uint32_t rowCount)
{
    SetRowsCount(rowCount);
    SetColumnsCount(columnCount);
}

bool ObjectGrid::FitsCells(std::uint32_t columnCount, std::uint32_t rowCount)
{
    // The product is taken in 64 bits, since 65536 times 65536 would wrap to 0 in 32. A zero count
    // is taken as one, so a grid without columns cannot collect an unlimited number of row
    // heights.
    return std::uint64_t(std::max(columnCount, 1u)) * std::max(rowCount, 1u) <= MaxCells;
}

bool ObjectGrid::AllowsSize(std::uint32_t columnCount, std::uint32_t rowCount) const
{
    if (FitsCells(columnCount, rowCount))
        return true;
    GetLog()->WriteError("ObjectGrid \"" + GetName() + "\": " + std::to_string(columnCount) + " columns of " +
                         std::to_string(rowCount) + " rows would be more than " + std::to_string(MaxCells) +
                         " cells; refused");
    return false;
}

// Counts below the current one change nothing. The new rows (columns) are appended in one walk,
// each placed after the last, so growing costs time in proportion to the cells added.
void ObjectGrid::SetRowsCount(std::uint32_t count)
{
    // CanChangeTable comes last, so asking for no growth during a walk returns without an error
    // row.
    if (!AllowsSize(GetColumnsCount(), count) || count <= GetRowsCount() || !CanChangeTable("InsertRow"))
        return;
    Walk walk(*this);
    // Kept as a running edge, so the heights are summed once and not again for each new row.
    float top = SumOfHeights(std::uint32_t(rowHeights.size()));
    for (std::uint32_t rows = GetRowsCount(); rows < count; ++rows)
    {
        PlaceRow(std::uint32_t(rowHeights.size()), cellsAutoSize, top);
        top += rowHeights.back();
    }
}

void ObjectGrid::SetColumnsCount(std::uint32_t count)
{
    if (!AllowsSize(count, GetRowsCount()) || count <= GetColumnsCount() || !CanChangeTable("InsertColumn"))
        return;
    Walk walk(*this);
    float left = SumOfWidths(GetColumnsCount());
    for (std::uint32_t columnCount = GetColumnsCount(); columnCount < count; ++columnCount)
    {
        PlaceColumn(GetColumnsCount(), cellsAutoSize, left);
        left += columnWidths.back();
    }
}

std::uint32_t ObjectGrid::GetRowsCount() const
{
    return columns.empty() ? 0 : std::uint32_t(columns.front().size());
}

void ObjectGrid::InsertRow(std::uint32_t index, bool autoSize)
{
    // The limit is checked for one row more than the grid has, as the insertion adds exactly one.
    if (index > rowHeights.size() || !CanChangeTable("InsertRow") ||
        !AllowsSize(GetColumnsCount(), std::uint32_t(rowHeights.size()) + 1))
        return;
    Walk walk(*this);
    PlaceRow(index, autoSize, SumOfHeights(index));
}

// With heights 10 and 20 and a default of 5, inserting at 1 puts the new row at 10, moves the old
// row 1 from 10 to 15 and leaves heights 10, 5, 20. Callers must hold a Walk and pass the sum of
// the heights before the index. Without columns only the height is recorded, and PlaceColumn later
// makes a cell for it.
void ObjectGrid::PlaceRow(std::uint32_t index, bool autoSize, float top)
{
    Vector position(0, top);
    for (std::uint32_t c = 0; c < columns.size(); ++c)
    {
        Column& column = columns[c];
        for (std::uint32_t r = index; r < column.size(); ++r)
        {
            MoveCell(*column[r], Vector(0, defaultCellSize.y));
            BindCell(*column[r], GridCoord{c, r + 1});
        }
        const Vector size(columnWidths[c], defaultCellSize.y);
        column.insert(column.begin() + std::min<std::size_t>(index, column.size()),
                      MakeCell(GridCoord{c, index}, size, position, autoSize));
        position.x += columnWidths[c];
    }
    rowHeights.insert(rowHeights.begin() + index, defaultCellSize.y);
}

void ObjectGrid::InsertColumn(std::uint32_t index, bool autoSize)
{
    if (index > columns.size() || !CanChangeTable("InsertColumn") ||
        !AllowsSize(GetColumnsCount() + 1, std::uint32_t(rowHeights.size())))
        return;
    Walk walk(*this);
    PlaceColumn(index, autoSize, SumOfWidths(index));
}

// The new column is built aside and inserted whole, so hooks run while its cells are made do not
// see a column with some rows missing. Its cells take their heights from rowHeights, which works
// even when there is no other column to copy from.
void ObjectGrid::PlaceColumn(std::uint32_t index, bool autoSize, float left)
{
    Vector position(left, 0);
    for (std::uint32_t c = index; c < columns.size(); ++c)
        for (std::uint32_t r = 0; r < columns[c].size(); ++r)
        {
            MoveCell(*columns[c][r], Vector(defaultCellSize.x, 0));
            BindCell(*columns[c][r], GridCoord{c + 1, r});
        }
    Column column;
    for (std::uint32_t r = 0; r < rowHeights.size(); ++r)
    {
        column.push_back(
            MakeCell(GridCoord{index, r}, Vector(defaultCellSize.x, rowHeights[r]), position, autoSize));
        position.y += rowHeights[r];
    }
    columns.insert(columns.begin() + index, std::move(column));
    columnWidths.insert(columnWidths.begin() + index, defaultCellSize.x);
}

void ObjectGrid::AppendRow(bool)
{
    InsertRow(std::uint32_t(rowHeights.size()), cellsAutoSize);
}

void ObjectGrid::AppendColumn(bool)
{
    InsertColumn(GetColumnsCount(), cellsAutoSize);
}

// With heights 10, 5 and 20, deleting row 1 moves the last row up by 5, from 15 to 10. Deleting
// the only row leaves the columns in place, each without cells, and GetRowsCount then gives 0.
void ObjectGrid::DeleteRow(std::uint32_t index)
{
    if (index >= GetRowsCount() || index >= rowHeights.size() || !CanChangeTable("DeleteRow"))
        return;
    Walk walk(*this);
    const float height = rowHeights[index];
    for (std::uint32_t c = 0; c < columns.size(); ++c)
    {
        Column& column = columns[c];
        for (std::uint32_t r = index + 1; r < column.size(); ++r)
        {
            MoveCell(*column[r], Vector(0, -height));
            BindCell(*column[r], GridCoord{c, r - 1});
        }
        // This copy keeps the cell alive after the erase, since DropCell works on a reference.
        const ObjectGridCellPtr removed = column[index];
        column.erase(column.begin() + index);
        DropCell(*removed);
    }
    rowHeights.erase(rowHeights.begin() + index);
}

void ObjectGrid::DeleteColumn(std::uint32_t index)
{
    if (index >= columns.size() || !CanChangeTable("DeleteColumn"))
        return;
    {
        Walk walk(*this);
        const float width = columnWidths[index];
        for (std::uint32_t c = index + 1; c < columns.size(); ++c)
            for (std::uint32_t r = 0; r < columns[c].size(); ++r)
            {
                MoveCell(*columns[c][r], Vector(-width, 0));
                BindCell(*columns[c][r], GridCoord{c - 1, r});
            }
        const Column removed = std::move(columns[index]);
        columns.erase(columns.begin() + index);
        columnWidths.erase(columnWidths.begin() + index);
        for (const ObjectGridCellPtr& cell : removed)
            DropCell(*cell);
    }
    if (columns.empty())
    {
        // Without columns GetRowsCount gives 0, so Resize adds a row whatever rowHeights holds.
        // Heights left over from before would each give the new column a further cell.
        rowHeights.clear();
        Resize(1, 1);
    }
}

// Growth never shrinks the other side: in a grid of 2 columns and 3 rows, asking for column 4, row
// 1 resizes to 5 columns and 3 rows. The second check catches a growth that was refused, by the
// cell limit or during a walk.
ObjectGridCellPtr ObjectGrid::GetOrCreateCell(std::uint32_t column, std::uint32_t row)
{
    if (autoResize && !IsCellExists(GridCoord{column, row}))
        Resize(std::max(column + 1, GetColumnsCount()), std::max(row + 1, GetRowsCount()));
    if (!IsCellExists(GridCoord{column, row}))
        return ObjectGridCellPtr();
    return columns[column][row];
}

bool ObjectGrid::IsCellExists(GridCoord coord) const
{
    return coord.column < GetColumnsCount() && coord.row < GetRowsCount();
}

void ObjectGrid::SetCellsAutoSize(bool value)
{
    cellsAutoSize = value;
    Walk walk(*this);
    for (const Column& column : columns)
        for (const ObjectGridCellPtr& cell : column)
            cell->SetAutoSize(value);
}

// Compares with the stored defaults, so the setters must call it before they store the new one. A
// cell set by hand to the same value as the old default cannot be told apart and changes too.
void ObjectGrid::ApplyDefaultJustify(int horisontal, int vertical)
{
    Walk walk(*this);
    for (const Column& column : columns)
        for (const ObjectGridCellPtr& cell : column)
        {
            if (cell->GetHorisontalJustify() == defaultHorisontalJustify)
                cell->SetHorisontalJustify(horisontal);
            if (cell->GetVerticalJustify() == defaultVerticalJustify)
                cell->SetVerticalJustify(vertical);
        }
}

void ObjectGrid::SetDefaultHorisontalJustify(EHorisontalJustify justify)
{
    ApplyDefaultJustify(justify, defaultVerticalJustify);
    defaultHorisontalJustify = justify;
}

void ObjectGrid::SetDefaultVerticalJustify(EVerticalJustify justify)
{
    ApplyDefaultJustify(defaultHorisontalJustify, justify);
    defaultVerticalJustify = justify;
}

void ObjectGrid::Clear()
{
    Walk walk(*this);
    for (const Column& column : columns)
        for (const ObjectGridCellPtr& cell : column)
            cell->Clear();
}

// Keeps each cell at its table position less the hot point: going from (0, 0) to (10, 5) moves the
// cells by (-10, -5).
void ObjectGrid::SetHot(const Vector& hot)
{
    if (hot == hotPoint)
        return;
    Walk walk(*this);
    for (const Column& column : columns)
        for (const ObjectGridCellPtr& cell : column)
            MoveCell(*cell, hotPoint - hot);
    hotPoint = hot;
}

// The bound coordinate is used only when no walk is under way. Otherwise the cell itself is
// queued, since its index may still change.
void ObjectGrid::OnCellResized(GridCoord bound, const ObjectGridCellPtr& cell)
{
    if (walks == 0)
    {
        OnCellChanged(bound);
        return;
    }
    waitingCells.push_back(cell); // a cell waiting twice is laid out once
}

// The cells may have moved during the walk: their places are looked up in one pass over the grid.
void ObjectGrid::LayOutWaitingCells()
{
    if (waitingCells.empty())
        return;
    std::vector<ObjectPtr> waiting;
    for (const boost::weak_ptr<Object>& weakCell : waitingCells)
        if (ObjectPtr cell = weakCell.lock())
            waiting.push_back(std::move(cell));
    // Emptied before any layout starts, because each OnCellChanged opens a Walk of its own that
    // can queue further cells and handle them when it ends.
    waitingCells.clear();
    std::unordered_map<const Object*, GridCoord> places;
    // The largest index marks a cell not found in the table; one that left during the walk keeps
    // it and is skipped below.
    for (const ObjectPtr& cell : waiting)
        places.emplace(cell.get(), GridCoord{std::uint32_t(-1), std::uint32_t(-1)});
    for (std::uint32_t c = 0; c < columns.size(); ++c)
        for (std::uint32_t r = 0; r < columns[c].size(); ++r)
        {
            const auto place = places.find(columns[c][r].get());
            if (place != places.end())
                place->second = GridCoord{c, r};
        }
    for (const ObjectPtr& cell : waiting)
    {
        const auto place = places.find(cell.get());
        if (place == places.end() || IsDestroying())
            continue;
        const GridCoord coord = place->second;
        // Erasing the place makes a second entry for the same cell find nothing and be skipped.
        places.erase(place);
        if (coord.column != std::uint32_t(-1))
            OnCellChanged(coord);
    }
}

void ObjectGrid::OnCellChanged(GridCoord coord)
{
    if (!IsCellExists(coord) || coord.row >= rowHeights.size())
        return;
    const ObjectGridCellPtr cell = columns[coord.column][coord.row];
    if (walks > 0)
    {
        OnCellResized(coord, cell);
        return;
    }
    Walk walk(*this);
    // Read once before either layout, because LayoutRow may already resize the cell. The old
    // height and width are passed by value, so they survive the overwriting of the stored ones.
    const Vector cellSize = cell->GetSize();
    LayoutRow(coord.row, cellSize, rowHeights[coord.row], *cell);
    LayoutColumn(coord.column, cellSize, columnWidths[coord.column], *cell);
}

// The search starts from the changed cell's height, so a row can shrink as well as grow. Say the
// row is 30 high and a cell shrinks to 20: an auto-size neighbour with content 25 and size 30
// brings the candidate back to 30, and the cell is stretched again. Without such a neighbour the
// row becomes 20 and the rows below move up by 10. Cells without auto-size do not hold the row
// open; they take its new height.
void ObjectGrid::LayoutRow(std::uint32_t row, const Vector& cellSize, float oldHeight, ObjectGridCell& changed)
{
    float candidate = cellSize.y;
    for (const Column& column : columns)
        if (column[row]->GetAutoSize() && column[row]->GetContentSize().y > candidate)
            candidate = column[row]->GetSize().y;
    if (candidate == oldHeight)
    {
        changed.SetSize(Vector(cellSize.x, oldHeight), false);
        return;
    }
    rowHeights[row] = candidate;
    for (const Column& column : columns)
    {
        for (std::uint32_t r = row + 1; r < column.size(); ++r)
            MoveCell(*column[r], Vector(0, candidate - oldHeight));
        column[row]->SetSize(Vector(column[row]->GetSize().x, candidate), false);
    }
}

// Follows the same rule for widths. It runs after LayoutRow, so it reads each cell's current
// height and keeps it, where the height in cellSize may be out of date.
void ObjectGrid::LayoutColumn(std::uint32_t column, const Vector& cellSize, float oldWidth, ObjectGridCell& changed)
{
    float candidate = cellSize.x;
    for (const ObjectGridCellPtr& cell : columns[column])
        if (cell->GetAutoSize() && cell->GetContentSize().x > candidate)
            candidate = cell->GetSize().x;
    if (candidate == oldWidth)
    {
        changed.SetSize(Vector(oldWidth, changed.GetSize().y), false);
        return;
    }
    columnWidths[column] = candidate;
    for (std::uint32_t c = column + 1; c < columns.size(); ++c)
        for (const ObjectGridCellPtr& cell : columns[c])
            MoveCell(*cell, Vector(candidate - oldWidth, 0));
    for (const ObjectGridCellPtr& cell : columns[column])
        cell->SetSize(Vector(candidate, cell->GetSize().y), false);
}

} // namespace Kavo
