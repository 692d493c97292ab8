/*
 * Exposes the grid and its cells to Lua as two luabind classes, through small adapter functions
 * where a C++ signature does not suit a script. A script gets a grid from the global CreateObject,
 * takes cells from it with GetCell, and fills them with objects. Both binders register their class
 * on top of "Object" and refuse direct construction with a hint naming the call to use instead.
 */
#include "Kavo/application/LuaConstruction.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectGrid.h"
#include "Kavo/object/ObjectList.h"

namespace Kavo
{

namespace
{

ObjectGridPtr CreateGrid(const Vector& defaultCellSize)
{
    return CreateObject<ObjectGrid>(defaultCellSize);
}

// Not a pure lookup: asking for a cell that is missing creates it, so a script that only wants to
// test a place calls IsCellExists first.
ObjectGridCellPtr GetCell(ObjectGrid& grid, std::uint32_t column, std::uint32_t row)
{
    return grid.GetOrCreateCell(column, row);
}

// Scripts have no class for a coordinate: they give its two parts.
bool IsCellExists(const ObjectGrid& grid, std::uint32_t column, std::uint32_t row)
{
    return grid.IsCellExists(GridCoord{column, row});
}

// Returns by value, so the script gets its own vector and changing it leaves the grid alone;
// SetCellDefaultSize is the way to change it.
Vector GetCellDefaultSize(const ObjectGrid& grid) { return grid.GetCellDefaultSize(); }

// A copy of the cell's objects, nil before the first.
luabind::object GetObjects(const ObjectGridCell& cell, lua_State* L)
{
    // luabind supplies L itself, so scripts call GetObjects() without arguments.
    return MakeObjectList(L, cell.GetObjects());
}

} // namespace

void BindObjectGrid()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Object"});
    if (!L)
        return;
    using namespace luabind;
    // module without a name registers into Lua's global table, which makes CreateObject a free
    // function, not a method of the class.
    module(L)[
        class_<ObjectGrid, Object, ObjectGridPtr>("ObjectGrid")
            .def("Clear", &ObjectGrid::Clear)
            .def("Resize", &ObjectGrid::Resize)
            .def("SetAutoResize", &ObjectGrid::SetAutoResize)
            .def("SetCellsAutoSize", &ObjectGrid::SetCellsAutoSize)
            .def("GetCellsAutoSize", &ObjectGrid::GetCellsAutoSize)
            .def("SetCellDefaultSize", &ObjectGrid::SetCellDefaultSize)
            .def("GetCellDefaultSize", &GetCellDefaultSize)
            .def("SetColumnsCount", &ObjectGrid::SetColumnsCount)
            .def("SetRowsCount", &ObjectGrid::SetRowsCount)
            .def("GetColumnsCount", &ObjectGrid::GetColumnsCount)
            .def("GetRowsCount", &ObjectGrid::GetRowsCount)
            .def("GetDefaultHorisontalJustify", &ObjectGrid::GetDefaultHorisontalJustify)
            .def("GetDefaultVerticalJustify", &ObjectGrid::GetDefaultVerticalJustify)
            .def("SetDefaultHorisontalJustify", &ObjectGrid::SetDefaultHorisontalJustify)
            .def("SetDefaultVerticalJustify", &ObjectGrid::SetDefaultVerticalJustify)
            .def("InsertColumn", &ObjectGrid::InsertColumn)
            .def("InsertRow", &ObjectGrid::InsertRow)
            .def("AppendColumn", &ObjectGrid::AppendColumn)
            .def("AppendRow", &ObjectGrid::AppendRow)
            .def("DeleteColumn", &ObjectGrid::DeleteColumn)
            .def("DeleteRow", &ObjectGrid::DeleteRow)
            .def("IsCellExists", &IsCellExists)
            .def("GetCell", &GetCell),
        def("CreateObject", &CreateGrid)
    ];
    RefuseLuaConstruction(L, typeid(ObjectGrid), "use CreateObject(cellSize)");
}

void BindObjectGridCell()
{
    static bool done = false;
    // "Object" matters beyond being the base class: its binder also registers the list metatable
    // that GetObjects gives its result.
    lua_State* L = BeginBinder(done, {"Object"});
    if (!L)
        return;
    using namespace luabind;
    // SetSize and the justify setters are not bound here. SetAutoSize(false) still fits the cell
    // to its objects once, before later additions stop growing it.
    module(L)[
        class_<ObjectGridCell, Object, ObjectGridCellPtr>("ObjectGridCell")
            .def("AddObject", &ObjectGridCell::AddObject)
            .def("RemoveObject", &ObjectGridCell::RemoveObject)
            .def("GetObjects", &GetObjects)
            .def("Clear", &ObjectGridCell::Clear)
            .def("SetAutoSize", &ObjectGridCell::SetAutoSize)
    ];
    RefuseLuaConstruction(L, typeid(ObjectGridCell), "use GetCell(column, row) of its grid");
}

} // namespace Kavo
