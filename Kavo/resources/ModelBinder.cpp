/*
 * Makes Model available to Lua as a class in the "Kavo" module, together with free functions for
 * copying, listing and the file extension. Small wrappers pass each call on to the model, and
 * ModelAccessors supplies the typed reads and writes. Scripts hold models through ModelPtr, so a
 * model stays alive as long as a script refers to it.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/VectorBinding.h"
#include "Kavo/resources/DataAccessorBinding.h"
#include "Kavo/resources/Package.h"

namespace Kavo
{

namespace
{

using namespace DataStorageLua;

// Every read and write of the Lua class goes to the model of the PARENT chain that holds the
// key (else this one), as the C++ accessors do; "GetAttributes" alone reads only the own data.
struct ModelAccessors : DataAccessors<Model, Model>
{
    // Has is asked first, so the default is returned only when no model along the chain has the
    // key; a stored empty string is returned as it is.
    static std::string GetOr(Model& model, Key key, const std::string& defaultValue)
    {
        return model.Has(key) ? Get(model, key) : defaultValue;
    }
    static luabind::object Attributes(const Model& model, lua_State* L) { return GetAttributes(L, model.GetData()); }
};

bool Has(const Model& model, const std::string& key) { return model.Has(key); }
bool Remove(Model& model, const std::string& key) { return model.Remove(key); }
void Load(Model& model) { model.Load(); }
void Save(Model& model) { model.Save(); }
void SetPath(Model& model, const std::string& path) { model.SetPath(path); }
std::string GetPath(const Model& model) { return model.GetPath(); }
// Returned as a shared holder, so the package outlives the model if a script keeps it.
PackagePtr GetPackage(const Model& model) { return model.GetPackage(); }
std::string GetType(const Model& model) { return model.GetType(); }
bool HasParent(const Model& model) { return model.HasParent(); }
// Without a PARENT this gives the shared default model, not nil. GetShared throws if no holder
// owns the parent.
ModelPtr GetParent(Model& model) { return model.GetParent().GetShared(); }

std::string FileExtension() { return GetModelFileExtension(); }

} // namespace

void BindModel()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // With ModelPtr as holder type, models constructed in Lua are shared too. The constructor
    // takes no path, so a script calls SetPath before Load.
    module(L, "Kavo")[
        DefDataAccessors<ModelAccessors>(class_<Model, ModelPtr>("Model")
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
            .def("GetParent", &GetParent)),
        def("Copy", &CopyModel),
        def("file_extension", &FileExtension),
        def("GetModelsPathsInFolder", &GetModelsPathsInFolder)
    ];
}

} // namespace Kavo
