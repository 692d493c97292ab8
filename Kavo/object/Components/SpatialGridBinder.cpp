/*
 * Binds the grid, its cells, index types and elements to Lua through luabind. Most methods go to
 * scripts directly; the small functions in the unnamed namespace stand in where an overload has to
 * be picked, a reference turned into a copy, or a result turned into a Lua value. GetPath runs the
 * other way as well: it hands a Lua function to the C++ search and turns whatever goes wrong in
 * that function into an error of the script's own call. The two Bind functions at the end each
 * register their classes once.
 */
#include "Kavo/application/LuaMainThread.h"
#include "Kavo/application/LuaStackBudget.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/VectorBinding.h"
#include "Kavo/object/Components/SpatialGrid.h"
#include "Kavo/object/Components/SpatialGridElement.h"
#include "Kavo/object/LuaHandle.h"

#include <luabind/operator.hpp>

#include <stdexcept>

namespace Kavo
{

namespace
{

using Components::SpatialGrid;
using Components::SpatialGridElement;
using CellIndex = SpatialGrid::CellIndex;
using CellsRange = SpatialGrid::CellsRange;

// What scripts get of a cell: its elements as handles, taken when the cell is asked for. The
// table outlives the call (and the coroutine that may have asked): it is kept on the main thread.
struct LuaCell
{
    MainThreadLuaValue elements;
};

LuaCell GetCell(const SpatialGrid& grid, const CellIndex& index, lua_State* L)
{
    // The table is created in the state of the calling script, which may be a coroutine; wrapping
    // it in MainThreadLuaValue on return is what lets the cell outlive that coroutine.
    luabind::object elements = luabind::newtable(L);
    // Lua sequences start at 1, so the first element added to the cell becomes elements[1]. An
    // index outside the grid yields an empty table, since the grid answers it with an empty cell.
    int position = 1;
    for (SpatialGridElement* element : grid.GetCell(index).elements)
        elements[position++] = element;
    return LuaCell{MainThreadLuaValue(elements)};
}

luabind::object GetElements(const LuaCell& cell) { return cell.elements.Get(); }

// IsCellExists is overloaded, so its address alone is ambiguous in a def call. These two wrappers
// each fix one overload, and both are bound under the same script name.
bool IsIndexExists(const SpatialGrid& grid, const CellIndex& index) { return grid.IsCellExists(index); }
bool IsPointExists(const SpatialGrid& grid, const Vector& point) { return grid.IsCellExists(point); }
// The grid returns its cell vectors by const reference. Returning them by value gives the script
// its own copy, so it neither changes the grid nor depends on its lifetime.
Vector GetCellOffsetI(const SpatialGrid& grid) { return grid.GetCellOffsetI(); }
Vector GetCellOffsetJ(const SpatialGrid& grid) { return grid.GetCellOffsetJ(); }
CellIndex GetElementsCellIndex(const SpatialGrid& grid, const SpatialGridElement* element)
{
    return grid.GetElementsCellIndex(element);
}
CellsRange GetElementsRange(const SpatialGrid& grid, const SpatialGridElement* element)
{
    return grid.GetElementsRange(element);
}

// The cost function gets the state's character code and answers a whole number from 0 to
// SpatialGrid::MaxStateCost; its error, or any other answer, ends the search and becomes the
// error of this call, and so does its removing the grid.
std::vector<CellIndex> GetPath(const SpatialGrid& grid, const CellIndex& from, const CellIndex& to,
                               const luabind::object& function)
{
    // Taken before the search, so that a grid which was not attached to begin with isn't reported
    // as removed by the cost function.
    const bool attached = grid.IsAttached();
    std::vector<CellIndex> path = grid.FindPath(from, to,
                         [&function](char state)
                         {
                             // This runs inside the search, once per state asked for, so the Lua
                             // stack is checked on each call and not just once for the whole path.
                             LuaStackBudget::Require("SpatialGrid:GetPath: the cost function was not called");
                             // The cast through unsigned char keeps codes above 127 positive where
                             // char is signed: a state stored as -56 reaches the script as 200.
                             luabind::object result =
                                 luabind::call_function<luabind::object>(function, int(static_cast<unsigned char>(state)));
                             int cost = 0;
                             // A result that is no number at all already throws in object_cast; a
                             // number that is out of range or not whole makes the check return
                             // false. Both exceptions leave through FindPath, which passes them
                             // on.
                             if (!TryCheckedToInt(luabind::object_cast<double>(result), 0, SpatialGrid::MaxStateCost,
                                                  cost, "SpatialGrid:GetPath: the cost of a state"))
                                 throw std::invalid_argument("SpatialGrid:GetPath: the cost function gave no whole "
                                                             "number from 0 to " +
                                                             std::to_string(SpatialGrid::MaxStateCost));
                             return cost;
                         });
    // FindPath answers a removed grid with an empty path, which a script could not tell from an
    // unreachable target. Comparing the two attachment states separates the cases.
    if (attached && !grid.IsAttached())
        throw std::runtime_error("SpatialGrid:GetPath: the grid was removed by its cost function");
    return path;
}

// The colour is not used.
void DebugRender(SpatialGrid& grid, double) { grid.DebugRender(0); }

} // namespace

void BindSpatialGrid()
{
    static bool done = false;
    // The static flag carries over between calls, and a null state means there is nothing to
    // register this time. The base class has to be known to luabind before a class_ that derives
    // from it.
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    // luabind picks between the two IsCellExists entries by the argument's type, a CellIndex or a
    // Vector. The scope block nests Cell, CellsRange and CellIndex under SpatialGrid.
    // Cell.elements has a getter only, so scripts can't assign it. Lua derives ~= from ==, so the
    // inequality operator needs no entry. The vector type registered last is what GetPath and
    // GetNeighboursCellIndexes return.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<SpatialGrid, Components::IComponent>("SpatialGrid")
            .def("GetCellOffsetI", &GetCellOffsetI)
            .def("GetCellOffsetJ", &GetCellOffsetJ)
            .def("GetSize", &SpatialGrid::GetSize)
            .def("IsCellExists", &IsIndexExists)
            .def("IsCellExists", &IsPointExists)
            .def("AreCellsInRangeExist", &SpatialGrid::AreCellsInRangeExist)
            .def("GetElementsCellIndex", &GetElementsCellIndex)
            .def("GetCell", &GetCell)
            .def("GetCellStates", &SpatialGrid::GetCellStates)
            .def("GetRangeStates", &SpatialGrid::GetRangeStates)
            .def("GetIndexByPosition", &SpatialGrid::GetIndexByPosition)
            .def("GetPositionByIndex", &SpatialGrid::GetPositionByIndex)
            .def("GetElementsRange", &GetElementsRange)
            .def("GetNeighboursCellIndexes", &SpatialGrid::GetNeighboursCellIndexes)
            .def("GetPath", &GetPath)
            .def("DebugRender", &DebugRender)
            .scope[
                class_<LuaCell>("Cell")
                    .property("elements", &GetElements),
                class_<CellsRange>("CellsRange")
                    .def(constructor<>())
                    .def(constructor<const CellIndex&, const CellIndex&>())
                    .def_readwrite("start", &CellsRange::start)
                    .def_readwrite("finish", &CellsRange::finish),
                class_<CellIndex>("CellIndex")
                    .def(constructor<>())
                    .def(constructor<int, int>())
                    .def_readwrite("i", &CellIndex::i)
                    .def_readwrite("j", &CellIndex::j)
                    .def(const_self == other<const CellIndex&>())
                    .def(const_self + other<const CellIndex&>())
                    .def(const_self - other<const CellIndex&>())
            ],
        RegisterVector<CellIndex>("vector_SpatialGrid_CellIndex")
    ]]];
}

void BindSpatialGridElement()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IComponent"});
    if (!L)
        return;
    using namespace luabind;
    // No constructor is bound, so scripts can query an element but not create one through this
    // class.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<SpatialGridElement, Components::IComponent>("SpatialGridElement")
            .def("GetSize", &SpatialGridElement::GetSize)
            .def("GetCellState", &SpatialGridElement::GetCellState)
    ]]];
}

} // namespace Kavo
