/*
 * Keeps a player's name and options in a data model. Pulling builds a new Options object from the
 * model's record, and pushing writes that object back. The name is not cached but read from the
 * model on each call. ResetProgress works on the model's package instead and leaves the model file
 * in place.
 */
#include "Kavo/application/Profile.h"

#include "Kavo/application/Options.h"
#include "Kavo/application/ProfileModels.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Package.h"

#include <boost/make_shared.hpp>

namespace Kavo
{

namespace
{

const char* const nameKey = "Name";
const char* const optionsKey = "Options";

} // namespace

Profile::Profile(const std::string& modelPath, const std::string& defaultModelPath)
    : DataDriven(modelPath), defaultModelPath(defaultModelPath)
{
    // Runs in the body because DefaultOptions, reached through PullDataFrom, needs
    // defaultModelPath already set.
    PullData(false);
}

bool Profile::PullDataFrom(Model& model, bool flag)
{
    const bool result = flag ? DataDriven::PullDataFrom(model, flag) : model.IsNotDefault();
    const DataStorage& record = model.GetDataHolding(optionsKey).GetData(optionsKey);
    options = boost::make_shared<Options>(record, DefaultOptions());
    return result;
}

// Null means no fallback, which also covers the default profile itself: it must not stand in for
// its own missing keys.
const DataStorage* Profile::DefaultOptions() const
{
    if (defaultModelPath.empty() || defaultModelPath == GetModel().GetPath())
        return nullptr;
    ModelManager& models = GetModelManager();
    if (!models.HasModel(defaultModelPath))
        return nullptr;
    const Model& defaults = models.GetModel(defaultModelPath);
    return &defaults.GetDataHolding(optionsKey).GetData(optionsKey);
}

bool Profile::PushData()
{
    const bool result = DataDriven::PushData();
    DataStorage record;
    // Needs the options made by an earlier PullDataFrom. They go into an empty record, which is
    // then set in the profile's own data.
    options->PushData(record);
    GetModel().GetData().Set(optionsKey, record);
    return result;
}

std::string Profile::GetName() const { return GetModel().GetDataHolding(nameKey).Get(nameKey, std::string()); }

void Profile::SetName(const std::string& name)
{
    // Read before the write below, which would overwrite it. The profile manager's callback may
    // put this name back when the new one belongs to another player.
    const std::string previousName = GetName();
    // Always into the profile's own data, never into a parent model it inherits from.
    GetModel().GetData().Set(nameKey, name);
    if (onRename)
        onRename(previousName);
}

void Profile::ResetProgress()
{
    const PackagePtr package = GetModel().GetPackage();
    if (!package)
        return;
    DeleteOtherFiles(*package, GetModel().GetPath() + GetModelFileExtension());
    std::vector<std::string> folders;
    package->GetDirectories("", folders);
    for (const std::string& folder : folders)
        package->DirectoryDelete(folder);
}

void Profile::DeleteOtherFiles(Package& package, const std::string& ownFile)
{
    // The names are gathered first, so deleting does not disturb the loop.
    std::vector<std::string> files;
    package.GetFilesRecursive("", files);
    for (const std::string& file : files)
    {
        if (file == ownFile)
            continue;
        package.FileDelete(file);
        ForgetModelOfFile(file);
    }
}

} // namespace Kavo
