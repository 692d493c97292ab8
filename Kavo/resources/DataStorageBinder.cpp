/*
 * Registers DataStorage as a Lua class in the table Kavo, with a default constructor and small
 * free functions as its methods; DefDataAccessors adds the accessors that StorageAccessors
 * supplies.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/DataAccessorBinding.h"

namespace Kavo
{

namespace
{

using namespace DataStorageLua;

struct StorageAccessors : DataAccessors<const DataStorage, DataStorage>
{
    static std::string GetOr(const DataStorage& storage, Key key, const std::string& defaultValue)
    {
        return storage.Get(key, defaultValue);
    }
    static luabind::object Attributes(const DataStorage& storage, lua_State* L) { return GetAttributes(L, storage); }
};

bool IsEmpty(const DataStorage& storage) { return storage.IsEmpty(); }
bool Has(const DataStorage& storage, const std::string& key) { return storage.Has(key); }
bool Remove(DataStorage& storage, const std::string& key) { return storage.Remove(key); }

} // namespace

void BindDataStorage()
{
    // Static, so the flag handed to BeginBinder keeps its value between calls; when BeginBinder
    // returns null, the function leaves before anything is registered.
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L, "Kavo")[
        DefDataAccessors<StorageAccessors>(class_<DataStorage>("DataStorage")
            .def(constructor<>())
            .def("IsEmpty", &IsEmpty)
            .def("Has", &Has)
            .def("Remove", &Remove))
    ];
}

} // namespace Kavo
