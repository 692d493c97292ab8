/*
 * Registers the polling side of InputSystem with Lua. Scripts can ask for keys, buttons and
 * positions, but this registration includes neither OnInputEvent nor SetCursorPosition, so it
 * gives them no way to change the state.
 */
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/LuaBinding.h"

namespace Kavo
{

void BindInputSystem()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<InputSystem>("InputSystem")
            .def("IsKeyPressed", &InputSystem::IsKeyPressed)
            .def("IsMouseButtonPressed", &InputSystem::IsMouseButtonPressed)
            .def("GetMousePosition", &InputSystem::GetMousePosition)
            .def("IsMouseOver", &InputSystem::IsMouseOver)
            .def("GetCursorPosition", &InputSystem::GetCursorPosition)
    ];
}

} // namespace Kavo
