#pragma once

#include "Kavo/resources/Model.h"

#include <map>
#include <string>

namespace Kavo
{

class Package;

// The application's models by path, each loaded on first use. Each model is held in a shared
// holder: references to it hold until it is unregistered, and whoever shares it (a data-driven
// object, a script) keeps it alive, detached, after that.
class ModelManager
{
public:
    ModelManager() = default;
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    void RegisterModel(const std::string& path);
    void InsertModel(const std::string& path, const Model& model);
    void UnregisterModel(const std::string& path);
    bool IsModelRegistered(const std::string& path) const;
    bool IsModelFileAvailable(const std::string& path) const;
    bool HasModel(const std::string& path) const;

    // The registered model of the path, registered (and loaded) first when needed.
    Model& GetModel(const std::string& path) { return *GetSharedModel(path); }
    ModelPtr GetSharedModel(const std::string& path);
    // Registers an empty model whose package is the one holding its file, else the resource
    // folder's package (or the package mounted at packagePath for writing).
    void CreateModel(const std::string& path, const std::string& packagePath = std::string());

    void SaveAll();
    void ReloadAll();

    void SetForcedSavePackage(const PackagePtr& package) { forcedSavePackage = package; }
    const PackagePtr& GetForcedSavePackage() const { return forcedSavePackage; }

    std::size_t GetMemoryUsage() const;

private:
    PackagePtr FindPackageForNewModel(const std::string& path, const std::string& packagePath) const;

    std::map<std::string, ModelPtr> models;
    PackagePtr forcedSavePackage;
};

} // namespace Kavo
