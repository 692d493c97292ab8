/*
 * Registers ModelManager as a global Lua class. No constructor is bound, so scripts work with a
 * manager handed to them.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Package.h"

namespace Kavo
{

namespace
{

// Lua cannot name a package here: the empty default packagePath applies, which selects the
// resource folder's package unless another already holds the file.
void CreateModel(ModelManager& manager, const std::string& path) { manager.CreateModel(path); }
// Returns the shared holder instead of a reference, so a script's model survives UnregisterModel.
ModelPtr GetModel(ModelManager& manager, const std::string& path) { return manager.GetSharedModel(path); }

} // namespace

void BindModelManager()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<ModelManager>("ModelManager")
            .def("RegisterModel", &ModelManager::RegisterModel)
            .def("UnregisterModel", &ModelManager::UnregisterModel)
            .def("IsModelRegistered", &ModelManager::IsModelRegistered)
            .def("HasModel", &ModelManager::HasModel)
            .def("GetModel", &GetModel)
            .def("CreateModel", &CreateModel)
            .def("ReloadAll", &ModelManager::ReloadAll)
            .def("SaveAll", &ModelManager::SaveAll)
            .def("SetForcedSavePackage", &ModelManager::SetForcedSavePackage)
            .def("GetForcedSavePackage", &ModelManager::GetForcedSavePackage)
    ];
}

} // namespace Kavo
