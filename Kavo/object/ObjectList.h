#pragma once

// The lists of objects that scripts get ("GetChildren", a grid cell's "GetObjects") or make
// ("vector_PObject()"): Lua tables of owning handles with the methods of the engine's vectors
// (VectorBinding.h): "size", "empty", "at"/"get"/"get_ref" and "set" by an index from 0 (a Lua
// error outside the list), "push_back", "back" and "get_iterator". A list owns its objects as its
// handles do, through the scripts' ownership (the Lua share, ObjectLuaKeeper.h): a list kept in an
// object's own script does not hold the object's tree once nothing else reaches it.

#include "Kavo/object/Object.h"

#include <luabind/object.hpp>

struct lua_State;

namespace Kavo
{

// Defines "vector_PObject" (an empty list, or a copy of the list given); the "Object" binder
// calls it.
void RegisterObjectList(lua_State* L);

// A new list of the objects (an empty place, a null pointer, reads as false); nil for none.
luabind::object MakeObjectList(lua_State* L, const Object::Children* objects);

} // namespace Kavo
