/*
 * Checks how an ObjectGrid keeps its column widths and row heights in step with the content of its
 * cells. Content that is larger than its cell widens the whole column and heightens the whole row,
 * and the cells after it move; removing content does not shrink them again. The fixture makes a
 * grid of 3 columns and 2 rows with cells of 10 by 20, which a test changes and then compares by
 * widths, heights and positions. Loading from a model, deleting down to nothing and use from Lua
 * are tested on grids of their own.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectGrid.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KavoTest;
using Kavo::GridCoord;
using Kavo::ObjectGrid;
using Kavo::ObjectGridCellPtr;
using Kavo::ObjectGridPtr;
using Kavo::ObjectPtr;
using Kavo::Vector;

namespace
{

// Content of that size, centred on its origin.
ObjectPtr MakeContent(float width, float height)
{
    ObjectPtr content = Kavo::CreateEmptyObject();
    // Gives the content a position; PositionOf reads it from the Transform without a check.
    content->AddComponent<Kavo::Components::Transform>("Transform");
    Kavo::DataStorage data;
    data.Set("SizeX", width);
    data.Set("SizeY", height);
    content->AddComponent(new Kavo::Components::Rectangle(*content, data), "Shape");
    return content;
}

// The position is relative to the parent: content in a cell is measured from that cell's corner,
// and a cell from the grid's origin.
Vector PositionOf(const ObjectPtr& object)
{
    return object->GetTransform()->GetPosition();
}

std::vector<float> Widths(const ObjectGrid& grid)
{
    std::vector<float> widths;
    for (std::uint32_t c = 0; c < grid.GetColumnsCount(); ++c)
        widths.push_back(grid.GetColumnWidth(c));
    return widths;
}

std::vector<float> Heights(const ObjectGrid& grid)
{
    std::vector<float> heights;
    for (std::uint32_t r = 0; r < grid.GetRowsCount(); ++r)
        heights.push_back(grid.GetRowHeight(r));
    return heights;
}

// The cells' positions and sizes, column by column.
std::vector<Vector> CellPositions(ObjectGrid& grid)
{
    std::vector<Vector> positions;
    // Rows are the outer loop, so the list holds row 0 from left to right and then row 1: (0, 0),
    // (10, 0), (20, 0), (0, 20) and so on. Only indices below the counts are asked for, so reading
    // never makes the grid grow.
    for (std::uint32_t r = 0; r < grid.GetRowsCount(); ++r)
        for (std::uint32_t c = 0; c < grid.GetColumnsCount(); ++c)
            positions.push_back(PositionOf(grid.GetOrCreateCell(c, r)));
    return positions;
}

class ObjectGridTest : public ObjectLoadingFixture
{
protected:
    // Columns come first, then rows. Automatic resizing is on unless a test turns it off.
    ObjectGridPtr grid = Kavo::CreateObject<ObjectGrid>(3u, 2u, Vector(10, 20));
};

TEST_F(ObjectGridTest, LoadedGridLaysOutItsCells)
{
    WriteModel("Grid", "<Model TYPE=\"Kavo::ObjectGrid\" DefaultCellSizeX=\"10\" DefaultCellSizeY=\"20\" "
                       "ColumnsCount=\"3\" RowsCount=\"2\" AutoResize=\"false\"/>");
    ObjectGridPtr loaded = factory.CreateShared<ObjectGrid>("Kavo::ObjectGrid", "Grid");
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ((std::vector<float>{10, 10, 10}), Widths(*loaded));
    EXPECT_EQ((std::vector<float>{20, 20}), Heights(*loaded));
    EXPECT_EQ((std::vector<Vector>{{0, 0}, {10, 0}, {20, 0}, {0, 20}, {10, 20}, {20, 20}}), CellPositions(*loaded));
    EXPECT_FALSE(loaded->GetAutoResize());
    // Three columns of 10 and two rows of 20.
    EXPECT_EQ(Vector(30, 40), loaded->GetSize());

    loaded->PullDataFrom(loaded->GetModel(), false); // loaded again: the same layout, no cells left over
    EXPECT_EQ(6u, loaded->GetChildren()->size());
    EXPECT_EQ((std::vector<Vector>{{0, 0}, {10, 0}, {20, 0}, {0, 20}, {10, 20}, {20, 20}}), CellPositions(*loaded));

    // Changes one value away from what the model says and sets the other back to its default.
    // Pushing must then write the new row count and drop the "AutoResize" entry that was loaded as
    // false.
    loaded->AppendRow(false);
    loaded->SetAutoResize(true);
    loaded->PushData(false, false);
    const Kavo::DataStorage& data = loaded->GetModel().GetData();
    EXPECT_EQ(3, data.GetInt("RowsCount"));
    EXPECT_FALSE(data.Has("AutoResize")) << "a value equal to its default is not written";
}

TEST_F(ObjectGridTest, GrowingCellWidensItsColumnAndHeightensItsRow)
{
    grid->GetOrCreateCell(1, 0)->AddObject(MakeContent(30, 50));
    EXPECT_EQ((std::vector<float>{10, 30, 10}), Widths(*grid));
    EXPECT_EQ((std::vector<float>{50, 20}), Heights(*grid));
    // Column 2 starts after widths 10 and 30, at 40, and row 1 starts below the grown row, at 50.
    EXPECT_EQ((std::vector<Vector>{{0, 0}, {10, 0}, {40, 0}, {0, 50}, {10, 50}, {40, 50}}), CellPositions(*grid));
    // The empty neighbours take the new size too: each cell in row 0 gets the height, and each
    // cell in column 1 gets the width.
    for (std::uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(50, grid->GetOrCreateCell(c, 0)->GetSize().y) << "column " << c;
    for (std::uint32_t r = 0; r < 2; ++r)
        EXPECT_EQ(30, grid->GetOrCreateCell(1, r)->GetSize().x) << "row " << r;

    // Rows and columns added by count start after the grown ones.
    grid->SetRowsCount(4);
    grid->SetColumnsCount(5);
    EXPECT_EQ((std::vector<float>{50, 20, 20, 20}), Heights(*grid));
    EXPECT_EQ((std::vector<float>{10, 30, 10, 10, 10}), Widths(*grid));
    // x is 10 + 30 = 40 and y is 50 + 20 + 20 = 90. For the next cell, x is 10 + 30 + 10 + 10 = 60
    // and y is 50 + 20 = 70.
    EXPECT_EQ(Vector(40, 90), PositionOf(grid->GetOrCreateCell(2, 3)));
    EXPECT_EQ(Vector(60, 70), PositionOf(grid->GetOrCreateCell(4, 2)));
    EXPECT_EQ(20u, grid->GetChildren()->size());
}

TEST_F(ObjectGridTest, JustificationPlacesContentInTheCell)
{
    struct Case
    {
        int horisontal, vertical;
        Vector expected;
    };
    // The content has no size, so its position is the justified point itself in a cell of 10 by
    // 20: 0 is the middle, -1 left or top, 1 right or bottom. A value outside these, such as 7,
    // puts it at 0 like -1.
    const Case cases[] = {{0, 0, {5, 10}}, {-1, -1, {0, 0}}, {1, 1, {10, 20}}, {1, -1, {10, 0}}, {7, 0, {0, 10}}};
    for (const Case& c : cases)
    {
        ObjectGridCellPtr cell = grid->GetOrCreateCell(0, 0);
        // All cases share one cell, so the content of the case before has to go first.
        cell->Clear();
        cell->SetHorisontalJustify(c.horisontal);
        cell->SetVerticalJustify(c.vertical);
        ObjectPtr content = MakeContent(0, 0);
        cell->AddObject(content);
        EXPECT_EQ(c.expected, PositionOf(content)) << c.horisontal << ", " << c.vertical;
    }
}

TEST_F(ObjectGridTest, JustifiedContentFollowsItsGrowingRowAndColumn)
{
    ObjectPtr centred = MakeContent(4, 4);
    grid->GetOrCreateCell(0, 0)->AddObject(centred);
    ObjectGridCellPtr far = grid->GetOrCreateCell(2, 1);
    far->SetHorisontalJustify(1);
    far->SetVerticalJustify(1);
    ObjectPtr cornered = MakeContent(4, 4);
    far->AddObject(cornered);

    grid->GetOrCreateCell(1, 0)->AddObject(MakeContent(30, 50)); // row 0 grows
    grid->GetOrCreateCell(2, 0)->AddObject(MakeContent(40, 8));  // column 2 grows
    // Row 0 is now 50 high, so the middle moves from 10 to 25, while column 0 keeps its width of
    // 10 and x stays at 5.
    EXPECT_EQ(Vector(5, 25), PositionOf(centred));
    // Right and bottom in a cell of 40 by 20. The content's own size of 4 is not subtracted; its
    // origin sits on the corner.
    EXPECT_EQ(Vector(40, 20), PositionOf(cornered));

    ObjectPtr big = MakeContent(16, 30); // the same cell grows under the first object
    grid->GetOrCreateCell(0, 0)->AddObject(big);
    // The width of 16 exceeds the column's 10, so the middle moves to 8. The height of 30 is below
    // the row's 50, so y stays.
    EXPECT_EQ(Vector(8, 25), PositionOf(centred));
}

TEST_F(ObjectGridTest, RemovingTheLargestObjectKeepsTheSizes)
{
    ObjectGridCellPtr cell = grid->GetOrCreateCell(0, 0);
    ObjectPtr small = MakeContent(12, 22);
    ObjectPtr large = MakeContent(30, 50);
    cell->AddObject(small);
    cell->AddObject(large);
    cell->RemoveObject(large);
    EXPECT_EQ(nullptr, large->GetParent());
    // The content size falls back to that of the small object, but the cell, its column and its
    // row keep what the large one needed.
    EXPECT_EQ(Vector(12, 22), cell->GetContentSize());
    EXPECT_EQ(Vector(30, 50), cell->GetSize());
    EXPECT_EQ((std::vector<float>{30, 10, 10}), Widths(*grid));
    EXPECT_EQ((std::vector<float>{50, 20}), Heights(*grid));
}

TEST_F(ObjectGridTest, GetCellGrowsTheGridOnlyWithAutoResize)
{
    // Asking for column 4 makes columns up to that index, five in all, and leaves the rows alone.
    EXPECT_NE(nullptr, grid->GetOrCreateCell(4, 0));
    EXPECT_EQ(5u, grid->GetColumnsCount());
    EXPECT_EQ(2u, grid->GetRowsCount());

    grid->SetAutoResize(false);
    EXPECT_EQ(nullptr, grid->GetOrCreateCell(0, 2));
    EXPECT_EQ(2u, grid->GetRowsCount());
    EXPECT_FALSE(grid->IsCellExists(GridCoord{0, 2}));
}

TEST_F(ObjectGridTest, CountsOnlyGrowAndBadIndicesAreRefused)
{
    // Smaller counts are ignored, and so are indices past the end: row 2 is already one too far in
    // a grid of two rows. The grid has to come out unchanged.
    grid->SetRowsCount(1);
    grid->SetColumnsCount(0);
    grid->InsertRow(5, true);
    grid->InsertColumn(4, true);
    grid->DeleteRow(2);
    grid->DeleteColumn(3);
    EXPECT_EQ(3u, grid->GetColumnsCount());
    EXPECT_EQ(2u, grid->GetRowsCount());
    EXPECT_EQ(6u, grid->GetChildren()->size());
}

TEST_F(ObjectGridTest, InsertAndDeleteMoveTheCellsAfter)
{
    // The old row 1 becomes row 2 and starts at 40. The second argument is the auto size of the
    // new cells, as the check on cell (1, 1) shows.
    grid->InsertRow(1, false);
    EXPECT_EQ((std::vector<float>{20, 20, 20}), Heights(*grid));
    EXPECT_EQ(Vector(10, 40), PositionOf(grid->GetOrCreateCell(1, 2)));
    EXPECT_FALSE(grid->GetOrCreateCell(1, 1)->GetAutoSize());

    grid->InsertColumn(0, true);
    EXPECT_EQ(Vector(20, 40), PositionOf(grid->GetOrCreateCell(2, 2)));

    // The grid has 4 columns and 3 rows at this point. Deleting one of each closes the gaps, so
    // the positions are those of a fresh grid of 3 by 2.
    grid->DeleteColumn(1);
    grid->DeleteRow(0);
    EXPECT_EQ(3u, grid->GetColumnsCount());
    EXPECT_EQ(2u, grid->GetRowsCount());
    EXPECT_EQ((std::vector<Vector>{{0, 0}, {10, 0}, {20, 0}, {0, 20}, {10, 20}, {20, 20}}), CellPositions(*grid));
    EXPECT_EQ(6u, grid->GetChildren()->size());

    // The moved cells report under their new coordinates.
    grid->GetOrCreateCell(2, 1)->AddObject(MakeContent(30, 50));
    EXPECT_EQ((std::vector<float>{10, 10, 30}), Widths(*grid));
    EXPECT_EQ((std::vector<float>{20, 50}), Heights(*grid));
}

TEST_F(ObjectGridTest, DeletingTheLastColumnOrRow)
{
    ObjectGridPtr single = Kavo::CreateObject<ObjectGrid>(1u, 1u, Vector(10, 20));
    single->GetOrCreateCell(0, 0)->AddObject(MakeContent(30, 50));
    // Deleting the only column does not leave the grid without one: the count stays at 1 and the
    // cell is back at the default 10 by 20, without the grown size.
    single->DeleteColumn(0);
    EXPECT_EQ(1u, single->GetColumnsCount());
    EXPECT_EQ(1u, single->GetRowsCount());
    EXPECT_EQ(Vector(10, 20), single->GetOrCreateCell(0, 0)->GetSize());

    // Rows behave differently: the last one does go, which leaves one column and no rows.
    single->DeleteRow(0);
    EXPECT_EQ(1u, single->GetColumnsCount());
    EXPECT_EQ(0u, single->GetRowsCount());
}

TEST_F(ObjectGridTest, DeletedCellsNoLongerReachTheGrid)
{
    // The test's own pointer keeps the cell alive after its row is deleted. Its growth must no
    // longer change the widths and heights of the grid.
    ObjectGridCellPtr deleted = grid->GetOrCreateCell(2, 1);
    grid->DeleteRow(1);
    deleted->AddObject(MakeContent(30, 50));
    EXPECT_EQ((std::vector<float>{10, 10, 10}), Widths(*grid));
    EXPECT_EQ((std::vector<float>{20}), Heights(*grid));

    ObjectGridCellPtr kept = grid->GetOrCreateCell(0, 0);
    grid.reset();
    kept->AddObject(MakeContent(30, 50)); // its grid is gone
    EXPECT_EQ(Vector(30, 50), kept->GetSize());
}

TEST_F(ObjectGridTest, DefaultJustificationChangesOnlyCellsThatHadTheDefault)
{
    // Differs from the default of 0, so it counts as the cell's own choice and survives the
    // change. Cell (0, 1) still had 0 and follows to 1, and so do the cells of a row appended
    // later.
    grid->GetOrCreateCell(1, 1)->SetHorisontalJustify(-1);
    grid->SetDefaultHorisontalJustify(Kavo::HorisontalJustifyRight);
    EXPECT_EQ(-1, grid->GetOrCreateCell(1, 1)->GetHorisontalJustify());
    EXPECT_EQ(1, grid->GetOrCreateCell(0, 1)->GetHorisontalJustify());
    EXPECT_EQ(0, grid->GetOrCreateCell(0, 1)->GetVerticalJustify());
    grid->AppendRow(false);
    EXPECT_EQ(1, grid->GetOrCreateCell(1, 2)->GetHorisontalJustify());
}

TEST_F(ObjectGridTest, AppendedCellsFollowCellsAutoSizeAndTheHotPoint)
{
    grid->SetCellsAutoSize(true);
    grid->SetHot(Vector(5, 5));
    // The hot point is subtracted from each cell's place: (10, 20) becomes (5, 15), and the
    // appended cell at (10, 40) ends at (5, 35).
    EXPECT_EQ(Vector(5, 15), PositionOf(grid->GetOrCreateCell(1, 1)));
    grid->AppendRow(false);
    ObjectGridCellPtr appended = grid->GetOrCreateCell(1, 2);
    // The row was appended with false, yet its cells size themselves because the setting of the
    // grid is on.
    EXPECT_TRUE(appended->GetAutoSize());
    EXPECT_EQ(Vector(5, 35), PositionOf(appended));
}

TEST_F(ObjectGridTest, ScriptsBuildAndFillGrids)
{
    ScopedLuaGlobals globals;
    // In Lua the arguments of CreateObject decide what is made: a Vector gives a grid with that
    // cell size, no argument a plain object. Resize takes columns first, so (2, 1) is the last
    // cell and (3, 0) lies outside.
    globals.Run(R"(
        grid = CreateObject(Vector(10, 20))
        grid:Resize(3, 2)
        local cell = grid:GetCell(1, 0)
        local content = CreateObject()
        cell:AddObject(content)
        objects = cell:GetObjects():size()
        counts = { grid:GetColumnsCount(), grid:GetRowsCount(), objects }
        exists = grid:IsCellExists(2, 1) and not grid:IsCellExists(3, 0)
        grid:SetDefaultHorisontalJustify(1)
        justify = grid:GetDefaultHorisontalJustify()
    )", {"grid", "objects", "counts", "exists", "justify"});
    // Lua tables count from 1, so the three entries are columns, rows and the number of objects in
    // the cell.
    EXPECT_EQ(3, Eval<int>("counts[1]"));
    EXPECT_EQ(2, Eval<int>("counts[2]"));
    EXPECT_EQ(1, Eval<int>("counts[3]"));
    EXPECT_TRUE(Eval<bool>("exists"));
    EXPECT_EQ(1, Eval<int>("justify"));
}

} // namespace
