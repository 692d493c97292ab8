#pragma once

// The lists of objects that scripts get ("GetChildren", a grid cell's "GetObjects", a board's
// cells) or make ("vector_PObject()"): Lua tables of owning handles with the methods of the
// engine's vectors (VectorBinding.h): "size", "empty", "at"/"get"/"get_ref" and "set" by an index
// from 0 (a Lua error outside the list), "push_back", "back" and "get_iterator". A list owns its
// objects as its handles do, through the scripts' ownership (the Lua share, ObjectLuaKeeper.h): a
// list kept in an object's own script does not hold the object's tree once nothing else reaches it.
//
// A grid of objects (a board's rows of cells) is a list of such lists, with the same methods; its
// "set" and "push_back" take an object list and keep a copy of it.

#include "Kavo/object/Object.h"

#include <luabind/object.hpp>

#include <vector>

struct lua_State;

namespace Kavo
{

// Defines "vector_PObject" (an empty list, or a copy of the list given); the "Object" binder
// calls it.
void RegisterObjectList(lua_State* L);

// A new list of the objects (an empty place, a null pointer, reads as false); nil for none.
luabind::object MakeObjectList(lua_State* L, const Object::Children* objects);

// The same for pointers of an object class (a board's cells).
template <typename T> luabind::object MakeObjectList(lua_State* L, const std::vector<boost::shared_ptr<T>>& objects)
{
    const Object::Children list(objects.begin(), objects.end());
    return MakeObjectList(L, &list);
}

// A new list of rows, each an object list.
luabind::object MakeObjectRows(lua_State* L, const std::vector<Object::Children>& rows);

template <typename T>
luabind::object MakeObjectRows(lua_State* L, const std::vector<std::vector<boost::shared_ptr<T>>>& rows)
{
    std::vector<Object::Children> lists;
    lists.reserve(rows.size());
    for (const auto& row : rows)
        lists.emplace_back(row.begin(), row.end());
    return MakeObjectRows(L, lists);
}

} // namespace Kavo
