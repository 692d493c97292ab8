#pragma once

#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/DataStorage.h"

#include <string>

namespace Kavo
{

// What the Lua classes "DataStorage" and "Model" share: numbers as text and lists as tables.
namespace DataStorageLua
{

// A whole number as an integer ("1234567"), any other in the float form.
std::string NumberText(double number);
void SetNumber(DataStorage& storage, const std::string& key, double number);
void SetNumber(DataStorage& storage, const std::string& key, double number, double defaultValue);

luabind::object GetAttributes(lua_State* L, const DataStorage& storage);
luabind::object GetArray(lua_State* L, const DataStorage& storage, const std::string& key);
luabind::object GetIntArray(lua_State* L, const DataStorage& storage, const std::string& key);
luabind::object GetFloatArray(lua_State* L, const DataStorage& storage, const std::string& key);
luabind::object GetBoolArray(lua_State* L, const DataStorage& storage, const std::string& key);
luabind::object GetDataArray(lua_State* L, const DataStorage& storage, const std::string& key);

// The table's values in traversal order; a value of the wrong kind raises a Lua error.
void SetArray(DataStorage& storage, const std::string& key, const luabind::object& table);
void SetIntArray(DataStorage& storage, const std::string& key, const luabind::object& table);
void SetFloatArray(DataStorage& storage, const std::string& key, const luabind::object& table);
void SetBoolArray(DataStorage& storage, const std::string& key, const luabind::object& table);
void SetDataArray(DataStorage& storage, const std::string& key, const luabind::object& table);

} // namespace DataStorageLua

} // namespace Kavo
