#pragma once

#include "Kavo/resources/DataDriven.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace Kavo
{

class DataStorage;
class Options;
class Package;

// One player: the model "Profile" of the player's package, with the name and the options.
class Profile : public DataDriven
{
public:
    using RenameCallback = boost::function<void(const std::string& previousName)>;

    // defaultModelPath names the default profile, whose options stand in for keys this profile lacks.
    explicit Profile(const std::string& modelPath, const std::string& defaultModelPath = std::string());

    bool PullDataFrom(Model& model, bool flag) override;
    bool PushData() override;

    std::string GetName() const;
    // Stores the name in the model (not saved) and then tells the rename callback the previous one.
    void SetName(const std::string& name);
    // Replaced by every PullData: a holder of the old options keeps them, detached.
    const boost::shared_ptr<Options>& GetOptions() const { return options; }
    void SetRenameCallback(RenameCallback callback) { onRename = std::move(callback); }

    // Removes every file and folder of the profile's package except the profile's own model file.
    void ResetProgress();

private:
    const DataStorage* DefaultOptions() const;
    void DeleteOtherFiles(Package& package, const std::string& ownFile);

    RenameCallback onRename;
    boost::shared_ptr<Options> options;
    std::string defaultModelPath;
};

} // namespace Kavo
