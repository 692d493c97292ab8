#include "Kavo/application/Console.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

ObjectPtr GetRootObject(const GameBase& game) { return game.GetRootObject(); }
ObjectPtr GetUtilityObjectsRoot(const GameBase& game) { return game.GetUtilityObjectsRoot(); }
ObjectPtr GetCursorsRoot(const GameBase& game) { return game.GetCursorsRoot(); }
// The console lives from the game's Init to its Shutdown; the scene's scripts still run after it
// (their "OnDestroy"), so a kept console raises an error once it is gone.
luabind::object GetConsole(const GameBase& game, lua_State* L)
{
    Console* console = game.GetConsole();
    if (!console)
        return luabind::object();
    return luabind::object(L, LuaHandle<Console>(console, console->GetLifeline()));
}

} // namespace

luabind::scope DialogFunctions();

// The game lives as long as the process: scripts get it by plain pointer ("GetGame"). The trees
// reach Lua as owning handles, components as handles that raise an error once they are gone.
void BindIGame()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Object", "Spatial", "Input"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<GameBase>("IGame")
            .def("GetRootObject", &GetRootObject)
            .def("GetUtilityObjectsRoot", &GetUtilityObjectsRoot)
            .def("GetCursorsRoot", &GetCursorsRoot)
            .def("GetObject", &GameBase::GetObject)
            .def("SetCursor", &GameBase::SetCursor)
            .def("GetConsole", &GetConsole)
            .def("ShowFailure", &GameBase::ShowFailure)
            .def("GetSpatialComponentUnderMouse", &GameBase::GetSpatialComponentUnderMouse)
            .def("SetFocusedInputComponent", &GameBase::SetFocusedInputComponent)
            .def("GetFocusedInputComponent", &GameBase::GetFocusedInputComponent),
        DialogFunctions()
    ];
}

} // namespace Kavo
