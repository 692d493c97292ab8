/*
 * Joins the registrations of the script callback types into one luabind scope, which the caller
 * has to place in a module. luabind's comma operator chains the entries in the order written, with
 * the base registration first, because luabind needs a base class registered before the classes
 * derived from it. Each RegisterCallback entry pairs one C++ signature with its own script name.
 */
#include "Kavo/application/ApplicationBinder.h"

#include "Kavo/application/KeyCode.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/application/MouseButton.h"
#include "Kavo/application/Vector.h"

namespace Kavo
{

luabind::scope CallbackBindings()
{
    return RegisterCallbackBase(),
           RegisterVoidCallback(),
           RegisterCallback<void(int)>("boost_function_void_int"),
           RegisterCallback<void(MouseButton::Type)>("boost_function_void_MouseButton"),
           RegisterCallback<void(float)>("boost_function_void_float"),
           RegisterCallback<void(Vector)>("boost_function_void_Vector"),
           RegisterCallback<void(int, Vector)>("boost_function_void_int_Vector"),
           RegisterCallback<void(MouseButton::Type, Vector)>("boost_function_void_MouseButton_Vector"),
           RegisterCallback<void(Vector, Vector)>("boost_function_void_Vector_Vector"),
           RegisterCallback<void(KeyCode::Type)>("boost_function_void_KeyCode"),
           // The character reaches Lua as its code point, as InputEvent:GetCharacter gives it.
           RegisterCallback<void(wchar_t)>("boost_function_void_wchar_t");
}

} // namespace Kavo
