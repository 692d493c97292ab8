/*
 * Exposes Mouse to Lua with its position, its button queries and the two calls that change the
 * position; no constructor is bound, so scripts work on a Mouse that the engine hands them.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/Mouse.h"

namespace Kavo
{

void BindMouse()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // AttachInputSystem is left out, so scripts cannot change which input system answers the
    // button queries.
    module(L)[
        class_<Mouse>("Mouse")
            .def("SetPosition", &Mouse::SetPosition)
            .def("GetPosition", &Mouse::GetPosition)
            .def("GetPreviousPosition", &Mouse::GetPreviousPosition)
            .def("IsButtonPressed", &Mouse::IsButtonPressed)
            .def("IsLeftButtonPressed", &Mouse::IsLeftButtonPressed)
            .def("IsMiddleButtonPressed", &Mouse::IsMiddleButtonPressed)
            .def("IsRightButtonPressed", &Mouse::IsRightButtonPressed)
            .def("OnInputEvent", &Mouse::OnInputEvent)
    ];
}

} // namespace Kavo
