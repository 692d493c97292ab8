#pragma once

#include "Kavo/application/Vector.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/ObjectGridCell.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kavo
{

// -1 left (or top), 0 centre, 1 right (or bottom).
enum EHorisontalJustify : int
{
    HorisontalJustifyLeft = -1,
    HorisontalJustifyCentre = 0,
    HorisontalJustifyRight = 1,
};
enum EVerticalJustify : int
{
    VerticalJustifyTop = -1,
    VerticalJustifyCentre = 0,
    VerticalJustifyBottom = 1,
};

// The address of a cell.
struct GridCoord
{
    std::uint32_t column = 0;
    std::uint32_t row = 0;
};

// Lays objects out in a table: its children are ObjectGridCells in columns and rows. The cell at
// (c, r) sits at (sum of the widths of the columns before c, sum of the heights of the rows before
// r) less the hot point; a cell that grows to fit its content widens its column and heightens its
// row, and the cells after it move along. Each cell holds one size callback, bound weakly to the
// grid and to the cell's current coordinate. Indices out of range are refused without touching the
// grid.
//
// Moving, attaching and detaching cells runs hooks (ChildControl, transforms, scripts). While the
// grid walks its cells it holds itself, refuses a change of its rows and columns with an error
// row, and lays out a cell whose size changed meanwhile once the walk is over.
class ObjectGrid : public Object
{
public:
    // One column and one row, default cell size (0, 0).
    ObjectGrid();
    // One column and one row of that default cell size.
    explicit ObjectGrid(const Vector& defaultCellSize);
    // The Object part from the model, then the grid keys.
    explicit ObjectGrid(const std::string& modelPath);
    ObjectGrid(std::uint32_t columns, std::uint32_t rows, const Vector& defaultCellSize);

    // Reads the grid keys (inherited along PARENT); with withObjectPart, the Object part first.
    bool PullDataFrom(Model& model, bool withObjectPart) override;
    // The Object part (not ignoring changes), then the grid keys.
    void PushData(bool withChildren, bool ignoreChanges) override;
    using Object::PushData;
    // Sum of the column widths, sum of the row heights.
    virtual Vector GetSize() const;

    // The most cells a grid holds (columns times rows): a count or insertion beyond it is refused
    // with an error row, and a model asking for more ("ColumnsCount" times "RowsCount") gets 1 x 1.
    static constexpr std::uint32_t MaxCells = 65536;

    void Init(std::uint32_t columns, std::uint32_t rows);
    // Rows first, then columns; both only append.
    void Resize(std::uint32_t columns, std::uint32_t rows);
    void SetRowsCount(std::uint32_t count);
    void SetColumnsCount(std::uint32_t count);
    std::uint32_t GetRowsCount() const;
    std::uint32_t GetColumnsCount() const { return std::uint32_t(columns.size()); }

    // Before the row or column of that index; the index equal to the count appends.
    void InsertRow(std::uint32_t index, bool autoSize);
    void InsertColumn(std::uint32_t index, bool autoSize);
    // At the end, with CellsAutoSize; the argument is not used.
    void AppendRow(bool unused);
    void AppendColumn(bool unused);
    void DeleteRow(std::uint32_t index);
    // Deleting the last column leaves one fresh cell of the default size.
    void DeleteColumn(std::uint32_t index);

    // With AutoResize, grows the grid to hold the cell first; null for a cell that does not exist.
    ObjectGridCellPtr GetOrCreateCell(std::uint32_t column, std::uint32_t row);
    bool IsCellExists(GridCoord coord) const;

    void SetAutoResize(bool value) { autoResize = value; }
    bool GetAutoResize() const { return autoResize; }
    void SetCellsAutoSize(bool value);
    bool GetCellsAutoSize() const { return cellsAutoSize; }
    // Existing cells keep their sizes.
    void SetCellDefaultSize(const Vector& size) { defaultCellSize = size; }
    const Vector& GetCellDefaultSize() const { return defaultCellSize; }
    // Cells that had the old default get the new one; the others keep theirs.
    void SetDefaultHorisontalJustify(EHorisontalJustify justify);
    void SetDefaultVerticalJustify(EVerticalJustify justify);
    EHorisontalJustify GetDefaultHorisontalJustify() const { return defaultHorisontalJustify; }
    EVerticalJustify GetDefaultVerticalJustify() const { return defaultVerticalJustify; }
    // Every cell's Clear.
    void Clear();

    // Moves every cell by the difference, so that the point sits at the grid's origin.
    void SetHot(const Vector& hot);
    const Vector& GetHot() const { return hotPoint; }

    // The layout after the cell at the coordinate changed its size; during a walk over the cells it
    // waits until the walk is over.
    void OnCellChanged(GridCoord coord);

    float GetColumnWidth(std::uint32_t column) const { return columnWidths.at(column); }
    float GetRowHeight(std::uint32_t row) const { return rowHeights.at(row); }

private:
    using Column = std::vector<ObjectGridCellPtr>;
    class Walk;

    // False, with an error row naming the operation, while a walk is under way or the grid is
    // being destroyed.
    bool CanChangeTable(const char* operation) const;
    void OnCellResized(GridCoord bound, const ObjectGridCellPtr& cell);
    void LayOutWaitingCells();

    // The cells of a new row (column) at the index, its top (left) edge at that place.
    void PlaceRow(std::uint32_t index, bool autoSize, float top);
    void PlaceColumn(std::uint32_t index, bool autoSize, float left);
    ObjectGridCellPtr MakeCell(GridCoord coord, const Vector& size, const Vector& layoutPosition, bool autoSize);
    void BindCell(ObjectGridCell& cell, GridCoord coord);
    void DropCell(ObjectGridCell& cell);
    static void MoveCell(ObjectGridCell& cell, const Vector& delta);
    static bool FitsCells(std::uint32_t columns, std::uint32_t rows);
    // FitsCells, or an error row.
    bool AllowsSize(std::uint32_t columns, std::uint32_t rows) const;
    void LayoutRow(std::uint32_t row, const Vector& cellSize, float oldHeight, ObjectGridCell& changed);
    void LayoutColumn(std::uint32_t column, const Vector& cellSize, float oldWidth, ObjectGridCell& changed);
    void ApplyDefaultJustify(int horisontal, int vertical);
    float SumOfWidths(std::uint32_t count) const;
    float SumOfHeights(std::uint32_t count) const;

    std::vector<Column> columns;
    std::vector<float> columnWidths;
    std::vector<float> rowHeights;
    Vector defaultCellSize;
    EHorisontalJustify defaultHorisontalJustify = HorisontalJustifyCentre;
    EVerticalJustify defaultVerticalJustify = VerticalJustifyCentre;
    bool autoResize = true;
    bool cellsAutoSize = true;
    Vector hotPoint;
    // Walks under way, and the cells whose size changed during them.
    int walks = 0;
    std::vector<boost::weak_ptr<Object>> waitingCells;
};

using ObjectGridPtr = boost::shared_ptr<ObjectGrid>;

} // namespace Kavo
