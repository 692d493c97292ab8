/*
 * Keeps one shared model for each path and creates it on first request. Lookups go through
 * GetSharedModel, whose new models load themselves, while CreateModel registers an empty one and
 * only chooses its package. SaveAll and ReloadAll walk the registered models, so detached ones are
 * not reached.
 */
#include "Kavo/resources/ModelManager.h"

#include "Kavo/application/StringHelpers.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Storage.h"

#include <boost/make_shared.hpp>

namespace Kavo
{

void ModelManager::RegisterModel(const std::string& path) { GetSharedModel(path); }

// Stores a copy, so later changes to the argument do not reach the registered model. A path
// already registered keeps its model.
void ModelManager::InsertModel(const std::string& path, const Model& model)
{
    if (!IsModelRegistered(path))
        models.emplace(path, boost::make_shared<Model>(model));
}

// Holders keep the old object; a later request for the path makes a separate model.
void ModelManager::UnregisterModel(const std::string& path) { models.erase(path); }

bool ModelManager::IsModelRegistered(const std::string& path) const { return models.count(path) != 0; }

bool ModelManager::IsModelFileAvailable(const std::string& path) const
{
    Storage* storage = GetDataServices().storage;
    return storage && storage->GetPackageContainingFile(path + GetModelFileExtension());
}

bool ModelManager::HasModel(const std::string& path) const
{
    return IsModelRegistered(path) || IsModelFileAvailable(path);
}

ModelPtr ModelManager::GetSharedModel(const std::string& path)
{
    auto found = models.find(path);
    if (found != models.end())
        return found->second;
    // The constructor loads the file. A path without one is registered as an empty model, so
    // HasModel is true from then on.
    ModelPtr model = boost::make_shared<Model>(path);
    return models.emplace(path, model).first->second;
}

void ModelManager::CreateModel(const std::string& path, const std::string& packagePath)
{
    if (IsModelRegistered(path))
        return;
    Model model;
    // SetPath does not load, unlike the constructor that takes a path, so the model stays empty
    // even if its file exists.
    model.SetPath(path);
    model.SetPackage(FindPackageForNewModel(path, packagePath));
    InsertModel(path, model);
}

PackagePtr ModelManager::FindPackageForNewModel(const std::string& path, const std::string& packagePath) const
{
    Storage* storage = GetDataServices().storage;
    if (!storage)
        return PackagePtr();
    // A package that already holds the file wins, even over a given packagePath.
    if (PackagePtr holder = storage->GetPackageContainingFile(path + GetModelFileExtension()))
        return holder;
    if (packagePath.empty())
        return storage->GetPackageByPath(GetDataServices().resourceFolderPath);
    return storage->Mount(boost::filesystem::path(packagePath), false);
}

void ModelManager::SaveAll()
{
    for (auto& entry : models)
        entry.second->Save();
}

void ModelManager::ReloadAll()
{
    // Models are reloaded in place, so holders stay valid, but unsaved changes are lost wherever
    // the file loads.
    for (auto& entry : models)
        entry.second->Load();
}

std::size_t ModelManager::GetMemoryUsage() const
{
    std::size_t bytes = sizeof(*this);
    for (const auto& entry : models)
        bytes += 4 * sizeof(void*) + entry.first.capacity() + entry.second->GetMemoryUsage();
    return bytes;
}

} // namespace Kavo
