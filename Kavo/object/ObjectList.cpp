#include "Kavo/object/ObjectList.h"

#include "Kavo/object/LuaHandle.h"

#include <luabind/make_function.hpp>

#include <lauxlib.h>

#include <stdexcept>

namespace Kavo
{

namespace
{

// Registry key (its address) of the lists' metatable.
const char listMetatableKey = 0;

// The list's element for any handle of an object: an owning handle. An object being destroyed
// cannot be owned any more.
ObjectPtr OwnObject(Object& object)
{
    ObjectPtr owned = object.LockSelf();
    if (!owned)
        throw LuaHandleError("an object being destroyed cannot be listed");
    return owned;
}

// Gets the owning function; returns the lists' metatable and defines "vector_PObject".
const char* const listClass = R"lua(
local own = ...
local methods = {}
local List = { __index = methods, __metatable = 'vector_PObject' }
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
function methods.push_back(list, object) list[#list + 1] = own(object) end
function methods.set(list, index, object) list[slot(list, index)] = own(object) end
function methods.get_iterator(list)
  local index = 0
  return function()
    index = index + 1
    if index <= #list then return list[index] end
  end
end
function vector_PObject(other)
  local list = setmetatable({}, List)
  if other ~= nil then
    for index = 0, other:size() - 1 do
      local item = other:get(index)
      list[index + 1] = item and own(item) or false
    end
  end
  return list
end
return List
)lua";

} // namespace

void RegisterObjectList(lua_State* L)
{
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, listClass) != LUA_OK)
        throw std::logic_error(lua_tostring(L, -1));
    luabind::make_function(L, &OwnObject).push(L);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK)
        throw std::logic_error(lua_tostring(L, -1));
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
    list.push(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &listMetatableKey);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    return list;
}

} // namespace Kavo
