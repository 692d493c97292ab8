/*
 * Registers from_string_to_number as a Lua global, unless BeginBinder gives no state.
 */
#include "Kavo/application/LuaBinding.h"

namespace Kavo
{

void BindStringHelpers()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    luabind::module(L)[luabind::def("from_string_to_number", &from_string_to_number)];
}

} // namespace Kavo
