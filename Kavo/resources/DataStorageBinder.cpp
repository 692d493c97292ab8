#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/DataStorageLua.h"

namespace Kavo
{

namespace
{

using namespace DataStorageLua;

const std::string& Get(const DataStorage& storage, const std::string& key) { return storage.Get(key); }
std::string GetOr(const DataStorage& storage, const std::string& key, const std::string& defaultValue)
{
    return storage.Get(key, defaultValue);
}
int GetInt(const DataStorage& storage, const std::string& key) { return storage.GetInt(key); }
int GetIntOr(const DataStorage& storage, const std::string& key, int defaultValue) { return storage.GetInt(key, defaultValue); }
float GetFloat(const DataStorage& storage, const std::string& key) { return storage.GetFloat(key); }
float GetFloatOr(const DataStorage& storage, const std::string& key, float defaultValue)
{
    return storage.GetFloat(key, defaultValue);
}
bool GetBool(const DataStorage& storage, const std::string& key) { return storage.GetBool(key); }
bool GetBoolOr(const DataStorage& storage, const std::string& key, bool defaultValue) { return storage.GetBool(key, defaultValue); }
DataStorage& GetData(DataStorage& storage, const std::string& key) { return storage.GetData(key); }

void SetString(DataStorage& storage, const std::string& key, const std::string& value) { storage.Set(key, value); }
void SetStringOr(DataStorage& storage, const std::string& key, const std::string& value, const std::string& defaultValue)
{
    storage.Set(key, value, defaultValue);
}
void SetNumberValue(DataStorage& storage, const std::string& key, double value) { SetNumber(storage, key, value); }
void SetNumberOr(DataStorage& storage, const std::string& key, double value, double defaultValue)
{
    SetNumber(storage, key, value, defaultValue);
}
void SetBool(DataStorage& storage, const std::string& key, bool value) { storage.Set(key, value); }
void SetBoolOr(DataStorage& storage, const std::string& key, bool value, bool defaultValue)
{
    storage.Set(key, value, defaultValue);
}
void SetData(DataStorage& storage, const std::string& key, const DataStorage& child) { storage.Set(key, child); }

bool IsEmpty(const DataStorage& storage) { return storage.IsEmpty(); }
bool Has(const DataStorage& storage, const std::string& key) { return storage.Has(key); }
bool Remove(DataStorage& storage, const std::string& key) { return storage.Remove(key); }

luabind::object Attributes(const DataStorage& storage, lua_State* L) { return GetAttributes(L, storage); }
luabind::object Array(const DataStorage& storage, const std::string& key, lua_State* L) { return GetArray(L, storage, key); }
luabind::object IntArray(const DataStorage& storage, const std::string& key, lua_State* L) { return GetIntArray(L, storage, key); }
luabind::object FloatArray(const DataStorage& storage, const std::string& key, lua_State* L)
{
    return GetFloatArray(L, storage, key);
}
luabind::object BoolArray(const DataStorage& storage, const std::string& key, lua_State* L) { return GetBoolArray(L, storage, key); }
luabind::object DataArray(const DataStorage& storage, const std::string& key, lua_State* L) { return GetDataArray(L, storage, key); }

} // namespace

void BindDataStorage()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L, "Kavo")[
        class_<DataStorage>("DataStorage")
            .def(constructor<>())
            .def("IsEmpty", &IsEmpty)
            .def("Has", &Has)
            .def("Remove", &Remove)
            .def("Get", &Get)
            .def("Get", &GetOr)
            .def("GetInt", &GetInt)
            .def("GetInt", &GetIntOr)
            .def("GetFloat", &GetFloat)
            .def("GetFloat", &GetFloatOr)
            .def("GetBool", &GetBool)
            .def("GetBool", &GetBoolOr)
            .def("GetData", &GetData)
            .def("Set", &SetString)
            .def("Set", &SetStringOr)
            .def("Set", &SetNumberValue)
            .def("Set", &SetNumberOr)
            .def("Set", &SetBool)
            .def("Set", &SetBoolOr)
            .def("Set", &SetData)
            .def("GetAttributes", &Attributes)
            .def("GetArray", &Array)
            .def("GetIntArray", &IntArray)
            .def("GetFloatArray", &FloatArray)
            .def("GetBoolArray", &BoolArray)
            .def("GetDataArray", &DataArray)
            .def("SetArray", &SetArray)
            .def("SetIntArray", &SetIntArray)
            .def("SetFloatArray", &SetFloatArray)
            .def("SetBoolArray", &SetBoolArray)
            .def("SetDataArray", &SetDataArray)
    ];
}

} // namespace Kavo
