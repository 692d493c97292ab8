#pragma once

struct lua_State;

namespace Kavo
{

// luabind looks a class instance's fields up in the instance's user value, and then in that
// table's metatable: a new instance's user value is its class's table, and the first field a script
// sets on the instance gets it a table of its own whose metatable is the class's table. Pushes that
// table of the instance at the index, made now as luabind makes it when it has none.
void PushOwnFieldTable(lua_State* L, int instance);

} // namespace Kavo
