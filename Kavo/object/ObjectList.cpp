#include "Kavo/object/ObjectList.h"

#include "Kavo/application/LuaFunctionName.h"
#include "Kavo/object/LuaHandle.h"

#include <luabind/make_function.hpp>

#include <lauxlib.h>

#include <stdexcept>

namespace Kavo
{

namespace
{

// Registry keys (their addresses) of the metatables of object lists and of lists of rows.
char listMetatableKey = 0;
char rowsMetatableKey = 0;

// The list's element for any handle of an object: an owning handle. An object being destroyed
// cannot be owned any more.
ObjectPtr OwnObject(Object& object)
{
    ObjectPtr owned = object.LockSelf();
    if (!owned)
        throw LuaHandleError("an object being destroyed cannot be listed");
    return owned;
}

// Gets the owning function; returns the metatables of object lists and of lists of rows, and
// defines "vector_PObject".
const char* const listClass = R"lua(
local own = ...
local function ListClass(name, keep)
  local methods = {}
  local class = { __index = methods, __metatable = name }
  local function slot(list, index)
    if type(index) ~= 'number' or index % 1 ~= 0 or index < 0 or index >= #list then
      error('the vector has no element ' .. tostring(index), 3)
    end
    return index + 1
  end
  function methods.size(list) return #list end
  function methods.empty(list) return #list == 0 end
  function methods.at(list, index) return list[slot(list, index)] end
  methods.get, methods.get_ref = methods.at, methods.at
  function methods.back(list)
    if #list == 0 then error('back of an empty vector', 2) end
    return list[#list]
  end
  function methods.push_back(list, item) list[#list + 1] = keep(item) end
  function methods.set(list, index, item) list[slot(list, index)] = keep(item) end
  function methods.get_iterator(list)
    local index = 0
    return function()
      index = index + 1
      if index <= #list then return list[index] end
    end
  end
  return class
end
local List = ListClass('vector_PObject', own)
local function CopyList(other)
  local list = setmetatable({}, List)
  if other ~= nil then
    for index = 0, other:size() - 1 do
      local item = other:get(index)
      list[index + 1] = item and own(item) or false
    end
  end
  return list
end
local function KeepRow(row)
  if getmetatable(row) ~= 'vector_PObject' then error('a row is a list of objects (vector_PObject)', 3) end
  return CopyList(row)
end
vector_PObject = CopyList
return List, ListClass('vector_PObjectRows', KeepRow)
)lua";

void SetListClass(const luabind::object& list, const char& metatableKey)
{
    lua_State* L = list.interpreter();
    list.push(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &metatableKey);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

} // namespace

void RegisterObjectList(lua_State* L)
{
    const int top = lua_gettop(L);
    LoadEngineChunk(L, listClass);
    luabind::make_function(L, &OwnObject).push(L);
    if (lua_pcall(L, 1, 2, 0) != LUA_OK)
        throw std::logic_error(lua_tostring(L, -1));
    lua_rawsetp(L, LUA_REGISTRYINDEX, &rowsMetatableKey);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &listMetatableKey);
    lua_settop(L, top);
}

luabind::object MakeObjectList(lua_State* L, const Object::Children* objects)
{
    if (!objects)
        return luabind::object();
    // Each handle made may let the collector run finalizers that change the live list.
    const Object::Children snapshot = *objects;
    luabind::object list = luabind::newtable(L);
    int index = 1;
    for (const ObjectPtr& object : snapshot)
    {
        if (object)
            list[index++] = object;
        else
            list[index++] = false;
    }
    SetListClass(list, listMetatableKey);
    return list;
}

luabind::object MakeObjectRows(lua_State* L, const std::vector<Object::Children>& rows)
{
    luabind::object list = luabind::newtable(L);
    int index = 1;
    for (const Object::Children& row : rows)
        list[index++] = MakeObjectList(L, &row);
    SetListClass(list, rowsMetatableKey);
    return list;
}

} // namespace Kavo
