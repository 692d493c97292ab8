#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaMainThread.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/Storage.h"

namespace Kavo
{

namespace
{

using PackagePtr = Storage::PackagePtr;

// Host paths hold UTF-8 on this platform.
boost::filesystem::path HostPath(const std::string& utf8) { return boost::filesystem::path(utf8); }

PackagePtr GetPackageByPath(const Storage& storage, const std::wstring& root)
{
    return storage.GetPackageByPath(HostPath(WideToUtf8(root)));
}

PackagePtr LoadPackage(Storage& storage, const std::string& path, bool readOnly)
{
    return storage.Mount(HostPath(path), readOnly);
}

bool UnloadPackage(Storage& storage, const PackagePtr& package) { return storage.UnloadPackage(package); }

int GetType(const Package& package) { return package.GetType(); }
boost::filesystem::path GetRootPath(const Package& package) { return package.GetRootPath(); }

} // namespace

void BindStorage()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[
        class_<Storage>("Storage")
            .def(constructor<>())
            .def("GetPackageByPath", &GetPackageByPath)
            .def("LoadPackage", &LoadPackage)
            .def("LoadPackage", &UnloadPackage)
            .def("GetPackageContainingFile", &Storage::GetPackageContainingFile)
            .def("GetPackageContainingDirectory", &Storage::GetPackageContainingDirectory)
    ]];
}

void BindPackage()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[
        class_<Package, PackagePtr>("Package")
            .def("GetType", &GetType)
            .def("GetRootPath", &GetRootPath)
            .def("IsValid", &Package::IsValid)
            .def("FileExists", &Package::FileExists)
            .def("GetFiles", &Package::GetFiles)
            .def("GetFilesRecursive", &Package::GetFilesRecursive)
            .def("FileDelete", &Package::FileDelete)
            .def("GetDirectorySize", &Package::GetDirectorySize)
            .def("GetDirectoryFilesCount", &Package::GetDirectoryFilesCount)
            .def("DirectoryCreate", &Package::DirectoryCreate)
            .def("DirectoryDelete", &Package::DirectoryDelete),
        class_<PackageTypeEnum>("PackageType")
            .enum_("Type")[
                value("FileSystem", PackageType::FileSystem),
                value("Zip", PackageType::Zip),
                value("Memory", PackageType::Memory),
                value("Web", PackageType::Web)
            ]
    ]];
}

namespace
{

// On the application's workers; where there are none (tools, some tests) the save runs at once.
// False when the save is refused (MemoryPackage.h) or the package is no memory package.
bool SaveInParallel(Package& package, MemoryPackage::SaveDone done)
{
    if (WorkerPool* workers = GetDataServices().workers)
        return MemoryPackage::SaveToFileInParallel(package, *workers, std::move(done));
    const bool saved = package.GetType() == PackageType::Memory && static_cast<MemoryPackage&>(package).SaveToFile();
    if (done)
        done(saved);
    return saved;
}

bool SaveToFileInParallel(Package& package) { return SaveInParallel(package, MemoryPackage::SaveDone()); }

// The script's function is told whether the file is on the disk (on a later frame, or at once when
// the save is refused); it is kept by a registry reference of its own, through the main thread,
// and the save only touches it on the main thread.
bool SaveToFileInParallelThen(Package& package, const luabind::object& onDone)
{
    if (IsLuaAbsent(onDone))
        return SaveToFileInParallel(package);
    return SaveInParallel(package, [onDone = MainThreadLuaValue(onDone)](bool saved) { CallLuaFunction(onDone.Get(), saved); });
}

} // namespace

void BindMemoryPackage()
{
    // With its base, so that a memory package reached as a Package keeps the Package methods.
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Package"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[
        class_<MemoryPackage, Package, boost::shared_ptr<MemoryPackage>>("MemoryPackage")
            .def("SaveToFile", &MemoryPackage::SaveToFile)
            .scope[def("SaveToFileInParallel", &SaveToFileInParallel),
                   def("SaveToFileInParallel", &SaveToFileInParallelThen)]
    ]];
}

} // namespace Kavo
