#pragma once

#include "Kavo/application/LuaBinding.h"

namespace Kavo
{
namespace Match3
{

// The classes that live inside the Lua class Board: "CellCoord", "CellCoordsPair",
// "PossibleMatch" and "CellsLocker". The board's binder nests them with `.scope[...]`.
luabind::scope CellCoordClasses();
// "vector_CellCoord", global.
luabind::scope CellCoordVector();
// Sets the global board_wrong_cell_coord.
void SetWrongCellCoordGlobal(lua_State* L);

} // namespace Match3
} // namespace Kavo
