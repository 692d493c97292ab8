#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/VectorBinding.h"
#include "Kavo/resources/DataStorageLua.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/Package.h"

namespace Kavo
{

namespace
{

using namespace DataStorageLua;

// Every read and write of the Lua class goes to the model of the PARENT chain that holds the
// key (else this one), as the C++ accessors do; "GetAttributes" alone reads only the own data.
DataStorage& Data(Model& model, const std::string& key) { return model.GetDataHolding(key); }

bool Has(const Model& model, const std::string& key) { return model.Has(key); }
bool Remove(Model& model, const std::string& key) { return model.Remove(key); }
void Load(Model& model) { model.Load(); }
void Save(Model& model) { model.Save(); }
void SetPath(Model& model, const std::string& path) { model.SetPath(path); }
std::string GetPath(const Model& model) { return model.GetPath(); }
PackagePtr GetPackage(const Model& model) { return model.GetPackage(); }
std::string GetType(const Model& model) { return model.GetType(); }
bool HasParent(const Model& model) { return model.HasParent(); }
Model& GetParent(Model& model) { return model.GetParent(); }

std::string Get(Model& model, const std::string& key) { return Data(model, key).Get(key); }
std::string GetOr(Model& model, const std::string& key, const std::string& defaultValue)
{
    return model.Has(key) ? Get(model, key) : defaultValue;
}
int GetInt(Model& model, const std::string& key) { return Data(model, key).GetInt(key); }
int GetIntOr(Model& model, const std::string& key, int defaultValue) { return Data(model, key).GetInt(key, defaultValue); }
float GetFloat(Model& model, const std::string& key) { return Data(model, key).GetFloat(key); }
float GetFloatOr(Model& model, const std::string& key, float defaultValue)
{
    return Data(model, key).GetFloat(key, defaultValue);
}
bool GetBool(Model& model, const std::string& key) { return Data(model, key).GetBool(key); }
bool GetBoolOr(Model& model, const std::string& key, bool defaultValue) { return Data(model, key).GetBool(key, defaultValue); }
DataStorage& GetData(Model& model, const std::string& key) { return Data(model, key).GetData(key); }

void SetString(Model& model, const std::string& key, const std::string& value) { Data(model, key).Set(key, value); }
void SetStringOr(Model& model, const std::string& key, const std::string& value, const std::string& defaultValue)
{
    Data(model, key).Set(key, value, defaultValue);
}
void SetNumberValue(Model& model, const std::string& key, double value) { SetNumber(Data(model, key), key, value); }
void SetNumberOr(Model& model, const std::string& key, double value, double defaultValue)
{
    SetNumber(Data(model, key), key, value, defaultValue);
}
void SetBool(Model& model, const std::string& key, bool value) { Data(model, key).Set(key, value); }
void SetBoolOr(Model& model, const std::string& key, bool value, bool defaultValue)
{
    Data(model, key).Set(key, value, defaultValue);
}
void SetData(Model& model, const std::string& key, const DataStorage& child) { Data(model, key).Set(key, child); }

luabind::object Attributes(const Model& model, lua_State* L) { return GetAttributes(L, model.GetData()); }
luabind::object Array(Model& model, const std::string& key, lua_State* L) { return GetArray(L, Data(model, key), key); }
luabind::object IntArray(Model& model, const std::string& key, lua_State* L) { return GetIntArray(L, Data(model, key), key); }
luabind::object FloatArray(Model& model, const std::string& key, lua_State* L) { return GetFloatArray(L, Data(model, key), key); }
luabind::object BoolArray(Model& model, const std::string& key, lua_State* L) { return GetBoolArray(L, Data(model, key), key); }
luabind::object DataArray(Model& model, const std::string& key, lua_State* L) { return GetDataArray(L, Data(model, key), key); }

void SetArrayOf(Model& model, const std::string& key, const luabind::object& table) { SetArray(Data(model, key), key, table); }
void SetIntArrayOf(Model& model, const std::string& key, const luabind::object& table)
{
    SetIntArray(Data(model, key), key, table);
}
void SetFloatArrayOf(Model& model, const std::string& key, const luabind::object& table)
{
    SetFloatArray(Data(model, key), key, table);
}
void SetBoolArrayOf(Model& model, const std::string& key, const luabind::object& table)
{
    SetBoolArray(Data(model, key), key, table);
}
void SetDataArrayOf(Model& model, const std::string& key, const luabind::object& table)
{
    SetDataArray(Data(model, key), key, table);
}

std::string FileExtension() { return GetModelFileExtension(); }

} // namespace

void BindModel()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L, "Kavo")[
        class_<Model>("Model")
            .def(constructor<>())
            .def("Has", &Has)
            .def("Remove", &Remove)
            .def("Load", &Load)
            .def("Save", &Save)
            .def("SetPath", &SetPath)
            .def("GetPath", &GetPath)
            .def("GetPackage", &GetPackage)
            .def("GetType", &GetType)
            .def("HasParent", &HasParent)
            .def("GetParent", &GetParent)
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
            .def("SetArray", &SetArrayOf)
            .def("SetIntArray", &SetIntArrayOf)
            .def("SetFloatArray", &SetFloatArrayOf)
            .def("SetBoolArray", &SetBoolArrayOf)
            .def("SetDataArray", &SetDataArrayOf),
        def("Copy", &CopyModel),
        def("file_extension", &FileExtension),
        def("GetModelsPathsInFolder", &GetModelsPathsInFolder)
    ];
}

} // namespace Kavo
