/*
 * Exposes the coordinate types and the cell locker to Lua through luabind. BindCellCoord registers
 * the coordinate vector alone, as a global. The class scope and the wrong-coordinate global are
 * separate functions, because those classes have to be nested while Board itself is being bound.
 * The small functions at the top adapt C++ members to signatures that a script can call.
 */
#include "Kavo/Gameplays/Match3/CellCoord.h"
#include "Kavo/Gameplays/Match3/CellCoordBinding.h"
#include "Kavo/Gameplays/Match3/CellsLocker.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/application/VectorBinding.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectLuaKeeper.h"

namespace Kavo
{
namespace Match3
{

namespace
{

bool CoordsEqual(const CellCoord& a, const CellCoord& b) { return a == b; }
bool PairsEqual(const CellCoordsPair& a, const CellCoordsPair& b) { return a == b; }

// A copy: scripts walk it like any coordinate list.
std::vector<CellCoord> GetCoords(const PossibleMatch& match)
{
    // A script that edits the returned vector changes its own copy, and the match keeps its
    // coordinates.
    return std::vector<CellCoord>(match.coords.begin(), match.coords.end());
}

// Kept with the locker's object (ObjectLuaKeeper.h).
CellsLocker::Function ToFunction(const luabind::object& function, CellsLocker& locker)
{
    // An absent callback becomes an empty Function, which the locker tests with empty() before
    // calling, so a script may leave either one out.
    if (IsLuaAbsent(function))
        return CellsLocker::Function();
    return LuaCallback<void()>(function, &locker.GetObject().GetLuaKeeper());
}

void StartLocker(CellsLocker& locker, bool reserved, bool waitForAll, bool keepLocks, const luabind::object& onLocked,
                 const luabind::object& onStopped)
{
    // Both callbacks are converted before Start is entered, so a conversion that throws leaves the
    // locker's current run as it was.
    locker.Start(reserved, waitForAll, keepLocks, ToFunction(onLocked, locker), ToFunction(onStopped, locker));
}

} // namespace

luabind::scope CellCoordClasses()
{
    using namespace luabind;
    // The commas are luabind's operator that joins the four classes into one scope. CellsLocker
    // names Update as its base, so Update has to be registered before this scope is.
    return class_<CellCoord>("CellCoord")
               .def(constructor<>())
               .def(constructor<int, int>())
               .def("__eq", &CoordsEqual)
               .def_readwrite("i", &CellCoord::i)
               .def_readwrite("j", &CellCoord::j),
           class_<CellCoordsPair>("CellCoordsPair")
               .def(constructor<const CellCoord&, const CellCoord&>())
               .def(constructor<const CellCoordsPair&>())
               .def("__eq", &PairsEqual)
               .def("GetDI", &CellCoordsPair::GetDI)
               .def("GetDJ", &CellCoordsPair::GetDJ)
               .def("IsNeighbours", &CellCoordsPair::IsNeighbours)
               .def("IsOrthogonalNeighbours", &CellCoordsPair::IsOrthogonalNeighbours)
               .def("IsDiagonalNeighbours", &CellCoordsPair::IsDiagonalNeighbours)
               .def_readwrite("coord1", &CellCoordsPair::coord1)
               .def_readwrite("coord2", &CellCoordsPair::coord2),
           class_<PossibleMatch>("PossibleMatch")
               .def(constructor<>())
               .def("IsEmpty", &PossibleMatch::IsEmpty)
               .property("coords", &GetCoords),
           class_<CellsLocker, Components::Update>("CellsLocker")
               .def("Start", &StartLocker)
               .def("Stop", &CellsLocker::Stop)
               .def("IsActive", &CellsLocker::IsActive);
}

luabind::scope CellCoordVector()
{
    return RegisterVector<CellCoord>("vector_CellCoord");
}

void SetWrongCellCoordGlobal(lua_State* L)
{
    // luabind has to know CellCoord to turn this value into a Lua object, so call this after the
    // classes are registered.
    luabind::globals(L)["board_wrong_cell_coord"] = CellCoord::Invalid;
}

} // namespace Match3

void BindCellCoord()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Update"});
    if (!L)
        return;
    using namespace luabind;
    // The coordinate classes live inside the Lua class Board (its binder nests them).
    module(L)[Match3::CellCoordVector()];
}

} // namespace Kavo
