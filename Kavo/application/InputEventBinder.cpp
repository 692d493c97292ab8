/*
 * Makes input events readable from Lua. Free accessor functions turn the public fields of an event
 * into getters, and BindInputEvent registers them with luabind beside the three tables of
 * constants. Event types, buttons and keys cross over as plain ints, so a script compares the
 * result of a getter with a constant of the matching table. No constructor or setter is
 * registered, so through this binding scripts can inspect an event but not build or change one.
 */
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/LuaBinding.h"

namespace Kavo
{

namespace
{

int GetType(const InputEvent& event) { return event.type; }
int GetCursorIndex(const InputEvent& event) { return event.cursorIndex; }
int GetMouseButton(const InputEvent& event) { return event.button; }
Vector GetMousePosition(const InputEvent& event) { return event.position; }
int GetMouseWheel(const InputEvent& event) { return event.wheel; }
int GetKeyCode(const InputEvent& event) { return event.key; }
// Lua gets the code point as a number, not as a one-character string: 'A' arrives as 65.
int GetCharacter(const InputEvent& event) { return static_cast<int>(event.character); }

// Derives the constants from the engine's own name list, so a key added to KeyCode reaches scripts
// without an edit here.
luabind::value_vector KeyCodeValues()
{
    luabind::value_vector values;
    // GetName returns null outside 0 .. Count - 1, so this range must stay within the valid codes.
    for (int key = 0; key < KeyCode::Count; ++key)
        values.push_back(luabind::value(KeyCode::GetName(key), key));
    return values;
}

} // namespace

// The class "InputEvent" and the tables "InputEventType", "MouseButton" and "KeyCode".
void BindInputEvent()
{
    // Static, so that the flag keeps its value from one call of the binder to the next.
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // luabind attaches enum constants to a class, hence the empty classes that carry the tables.
    module(L)[
        class_<InputEvent>("InputEvent")
            .def("GetType", &GetType)
            .def("IsMouseEvent", &InputEvent::IsMouseEvent)
            .def("IsKeyEvent", &InputEvent::IsKeyEvent)
            .def("IsCharEvent", &InputEvent::IsCharEvent)
            .def("GetCursorIndex", &GetCursorIndex)
            .def("GetMouseButton", &GetMouseButton)
            .def("GetMousePosition", &GetMousePosition)
            .def("GetMouseWheel", &GetMouseWheel)
            .def("GetKeyCode", &GetKeyCode)
            .def("GetCharacter", &GetCharacter),
        class_<InputEventTypeEnum>("InputEventType")
            .enum_("constants")[
                value("None", InputEventType::None),
                value("MouseDown", InputEventType::MouseDown),
                value("MouseUp", InputEventType::MouseUp),
                value("MouseMove", InputEventType::MouseMove),
                value("MouseWheel", InputEventType::MouseWheel),
                value("MouseEnter", InputEventType::MouseEnter),
                value("MouseLeave", InputEventType::MouseLeave),
                value("KeyDown", InputEventType::KeyDown),
                value("KeyUp", InputEventType::KeyUp),
                value("Character", InputEventType::Character)
            ],
        class_<MouseButtonEnum>("MouseButton")
            .enum_("constants")[
                value("None", MouseButton::None),
                value("Left", MouseButton::Left),
                value("Middle", MouseButton::Middle),
                value("Right", MouseButton::Right)
            ],
        class_<KeyCodeEnum>("KeyCode")
            .enum_("constants")[KeyCodeValues()]
    ];
}

} // namespace Kavo
