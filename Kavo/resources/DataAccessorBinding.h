#pragma once

#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/DataStorageLua.h"
#include "Kavo/resources/Model.h"

#include <string>

namespace Kavo
{

namespace DataStorageLua
{

// The data that a key of an owner is read from and written to: a data storage holds its own keys,
// a model goes to the model of its PARENT chain that holds the key (else itself).
inline const DataStorage& DataHolding(const DataStorage& storage, const std::string&)
{
    return storage;
}
inline DataStorage& DataHolding(DataStorage& storage, const std::string&)
{
    return storage;
}
inline DataStorage& DataHolding(Model& model, const std::string& key)
{
    return model.GetDataHolding(key);
}

// The "Get…", "Set…" and array methods that the Lua classes "DataStorage" and "Model" share;
// reading methods take a Reader, writing ones a Writer. A class's accessors derive from this and
// add its own "GetOr" (the two-argument "Get") and "Attributes".
template <class Reader, class Writer> struct DataAccessors
{
    using Key = const std::string&;

    static std::string Get(Reader& owner, Key key) { return DataHolding(owner, key).Get(key); }
    static int GetInt(Reader& owner, Key key) { return DataHolding(owner, key).GetInt(key); }
    static int GetIntOr(Reader& owner, Key key, int defaultValue)
    {
        return DataHolding(owner, key).GetInt(key, defaultValue);
    }
    static float GetFloat(Reader& owner, Key key) { return DataHolding(owner, key).GetFloat(key); }
    static float GetFloatOr(Reader& owner, Key key, float defaultValue)
    {
        return DataHolding(owner, key).GetFloat(key, defaultValue);
    }
    static bool GetBool(Reader& owner, Key key) { return DataHolding(owner, key).GetBool(key); }
    static bool GetBoolOr(Reader& owner, Key key, bool defaultValue)
    {
        return DataHolding(owner, key).GetBool(key, defaultValue);
    }
    // A shared handle on the child record: it stays valid whatever later happens to the owner.
    static DataStorage::ChildPtr GetData(Writer& owner, Key key) { return DataHolding(owner, key).GetSharedData(key); }

    static void SetString(Writer& owner, Key key, const std::string& value)
    {
        DataHolding(owner, key).Set(key, value);
    }
    static void SetStringOr(Writer& owner, Key key, const std::string& value, const std::string& defaultValue)
    {
        DataHolding(owner, key).Set(key, value, defaultValue);
    }
    static void SetNumberValue(Writer& owner, Key key, double value)
    {
        SetNumber(DataHolding(owner, key), key, value);
    }
    static void SetNumberOr(Writer& owner, Key key, double value, double defaultValue)
    {
        SetNumber(DataHolding(owner, key), key, value, defaultValue);
    }
    static void SetBool(Writer& owner, Key key, bool value) { DataHolding(owner, key).Set(key, value); }
    static void SetBoolOr(Writer& owner, Key key, bool value, bool defaultValue)
    {
        DataHolding(owner, key).Set(key, value, defaultValue);
    }
    static void SetData(Writer& owner, Key key, const DataStorage& child)
    {
        DataHolding(owner, key).Set(key, child);
    }

    static luabind::object Array(Reader& owner, Key key, lua_State* L)
    {
        return GetArray(L, DataHolding(owner, key), key);
    }
    static luabind::object IntArray(Reader& owner, Key key, lua_State* L)
    {
        return GetIntArray(L, DataHolding(owner, key), key);
    }
    static luabind::object FloatArray(Reader& owner, Key key, lua_State* L)
    {
        return GetFloatArray(L, DataHolding(owner, key), key);
    }
    static luabind::object BoolArray(Reader& owner, Key key, lua_State* L)
    {
        return GetBoolArray(L, DataHolding(owner, key), key);
    }
    static luabind::object DataArray(Reader& owner, Key key, lua_State* L)
    {
        return GetDataArray(L, DataHolding(owner, key), key);
    }

    static void SetArrayOf(Writer& owner, Key key, const luabind::object& table)
    {
        SetArray(DataHolding(owner, key), key, table);
    }
    static void SetIntArrayOf(Writer& owner, Key key, const luabind::object& table)
    {
        SetIntArray(DataHolding(owner, key), key, table);
    }
    static void SetFloatArrayOf(Writer& owner, Key key, const luabind::object& table)
    {
        SetFloatArray(DataHolding(owner, key), key, table);
    }
    static void SetBoolArrayOf(Writer& owner, Key key, const luabind::object& table)
    {
        SetBoolArray(DataHolding(owner, key), key, table);
    }
    static void SetDataArrayOf(Writer& owner, Key key, const luabind::object& table)
    {
        SetDataArray(DataHolding(owner, key), key, table);
    }
};

// Adds the methods of Accessors (a DataAccessors with its class's "GetOr" and "Attributes") to a
// luabind class.
template <class Accessors, class LuaClass> LuaClass& DefDataAccessors(LuaClass& luaClass)
{
    return luaClass.def("Get", &Accessors::Get)
        .def("Get", &Accessors::GetOr)
        .def("GetInt", &Accessors::GetInt)
        .def("GetInt", &Accessors::GetIntOr)
        .def("GetFloat", &Accessors::GetFloat)
        .def("GetFloat", &Accessors::GetFloatOr)
        .def("GetBool", &Accessors::GetBool)
        .def("GetBool", &Accessors::GetBoolOr)
        .def("GetData", &Accessors::GetData)
        .def("Set", &Accessors::SetString)
        .def("Set", &Accessors::SetStringOr)
        .def("Set", &Accessors::SetNumberValue)
        .def("Set", &Accessors::SetNumberOr)
        .def("Set", &Accessors::SetBool)
        .def("Set", &Accessors::SetBoolOr)
        .def("Set", &Accessors::SetData)
        .def("GetAttributes", &Accessors::Attributes)
        .def("GetArray", &Accessors::Array)
        .def("GetIntArray", &Accessors::IntArray)
        .def("GetFloatArray", &Accessors::FloatArray)
        .def("GetBoolArray", &Accessors::BoolArray)
        .def("GetDataArray", &Accessors::DataArray)
        .def("SetArray", &Accessors::SetArrayOf)
        .def("SetIntArray", &Accessors::SetIntArrayOf)
        .def("SetFloatArray", &Accessors::SetFloatArrayOf)
        .def("SetBoolArray", &Accessors::SetBoolArrayOf)
        .def("SetDataArray", &Accessors::SetDataArrayOf);
}

} // namespace DataStorageLua

} // namespace Kavo
