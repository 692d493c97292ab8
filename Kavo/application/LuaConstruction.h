#pragma once

// Lua constructors of engine classes. luabind copies a base class's "__init" into every class
// derived from it that has no constructors of its own, which then builds a bare base object under
// its own name (Object() a DataDriven, Match3.CellJob("x") a Named). Classes that the engine
// makes (through its factory or a parent) refuse construction from scripts with a Lua error that
// names the way to get one.

#include "Kavo/application/LuaBinding.h"

#include <string>
#include <typeinfo>

namespace Kavo
{

// "<Class>() raises "<Class> cannot be constructed by a script: <hint>"; the hint also serves the
// classes derived from it that have no constructors of their own. Call it after the class's
// binder has registered the class.
void RefuseLuaConstruction(lua_State* L, const std::type_info& type, const std::string& hint);

// Run once after every binder: every engine class whose constructor came from a base class
// refuses construction, with the hint of its nearest refused ancestor.
void RefuseInheritedConstructors(lua_State* L);

} // namespace Kavo
